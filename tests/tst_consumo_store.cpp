// The consumption review's statements on every engine: the list it shows
// (items outside the catalogue too), cancellations and transfers as one
// transaction each (a failure in the middle undoes everything) that touch
// only items still live on the table, the destination opened without
// attendant or joined when open (once, also without a unique key on
// r000001), the source closed only when no item at all is left, and the
// partial bill's lines.
#include "apoio/bancos_teste.h"
#include "apoio/semente.h"
#include "consumo_store.h"
#include "erros.h"
#include "mesas_store.h"

#include <QtTest>

Q_DECLARE_METATYPE(Motor)

namespace {

const QDateTime kMomento{QDate(2026, 12, 12), QTime(21, 30, 5)};

// Table 7: three live items (pads 118, 121, 118), one cancelled (121) and
// one whose product is not in the catalogue (121); table 9 has one item.
// Keys are 1 to 6 in that order.
void semear(BancoTeste &loja)
{
    Semente::produto(loja, QStringLiteral("000012"), QStringLiteral("CAFÉ COM LEITE"), 7.5);
    Semente::produto(loja, QStringLiteral("000020"), QStringLiteral("CHOPP 300ML"), 9.9);
    Semente::produto(loja, QStringLiteral("000040"), QStringLiteral("PICANHA"), 149.9, QStringLiteral("KG"));
    Semente::mesaAberta(loja, 7);
    Semente::mesaAberta(loja, 9, QStringLiteral("000002"));
    // The name stored with the item is what the review shows, not the
    // catalogue's.
    Semente::item(loja, {7, QStringLiteral("000012"), QStringLiteral("CAFÉ C/ LEITE (PROMO)"), 2, 7.5, 0, 118});
    Semente::item(loja, {7, QStringLiteral("000020"), QStringLiteral("CHOPP 300ML"), 3, 9.9, 0, 121});
    Semente::item(loja, {7, QStringLiteral("000040"), QStringLiteral("PICANHA"), 0.5, 149.9, 0, 118});
    Semente::item(loja, {7, QStringLiteral("000020"), QStringLiteral("CHOPP 300ML"), 1, 9.9, 1, 121});
    Semente::item(loja, {7, QStringLiteral("999999"), QStringLiteral("PORÇÃO AVULSA"), 1, 20, 0, 121});
    Semente::item(loja, {9, QStringLiteral("000012"), QStringLiteral("CAFÉ COM LEITE"), 1, 7.5, 0, 0});
}

QList<qint64> codigos(const QList<ItemConsumo> &itens)
{
    QList<qint64> c;
    for (const ItemConsumo &i : itens)
        c.append(i.codigo);
    return c;
}

// The item's row as the tests compare it.
struct Linha
{
    int codMesa = 0;
    int cancelado = 0;
    QString complemento;
    QVariant transfMesa;
};

Linha linha(BancoTeste &loja, qint64 codigo)
{
    Linha l;
    l.codMesa = loja.valor(QStringLiteral("select cod_mesa from r000002 where codigo = ?"), {codigo}).toInt();
    l.cancelado = loja.valor(QStringLiteral("select cancelado from r000002 where codigo = ?"), {codigo}).toInt();
    l.complemento = loja.valor(QStringLiteral("select complemento from r000002 where codigo = ?"), {codigo}).toString();
    l.transfMesa = loja.valor(QStringLiteral("select transf_mesa from r000002 where codigo = ?"), {codigo});
    return l;
}

bool aberta(BancoTeste &loja, int numero)
{
    return loja.valor(QStringLiteral("select count(*) from r000001 where codigo = ?"), {numero}).toInt() == 1;
}

int linhasDaMesa(BancoTeste &loja, int numero)
{
    return loja.valor(QStringLiteral("select count(*) from r000001 where codigo = ?"), {numero}).toInt();
}

// Makes every update of the item with this key fail, as a server refusing
// the statement in the middle of a transaction would.
void falharAoAtualizar(BancoTeste &loja, qint64 codigo)
{
    const QString n = QString::number(codigo);
    switch (loja.motor()) {
    case Motor::SQLite:
        loja.exec(QStringLiteral("create trigger falha before update on r000002 when old.codigo = %1 "
                                 "begin select raise(abort, 'falha simulada'); end").arg(n));
        break;
    case Motor::MariaDB:
    case Motor::Galera:
        loja.exec(QStringLiteral("create trigger falha before update on r000002 for each row begin "
                                 "if old.codigo = %1 then signal sqlstate '45000' set message_text = 'falha simulada'; end if; end")
                      .arg(n));
        break;
    case Motor::Firebird:
        loja.exec(QStringLiteral("create or alter exception falha_simulada 'falha simulada'"));
        loja.exec(QStringLiteral("create trigger falha for r000002 before update as begin "
                                 "if (old.codigo = %1) then exception falha_simulada; end").arg(n));
        break;
    }
}

} // namespace

class TstConsumoStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<BancoTeste> m_loja;

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<Motor>("motor");
        QTest::newRow("sqlite") << Motor::SQLite;
        QTest::newRow("mariadb") << Motor::MariaDB;
        QTest::newRow("firebird") << Motor::Firebird;
    }

    void init()
    {
        QFETCH_GLOBAL(Motor, motor);
        m_loja.reset();
        CRIAR_BANCO_OU_PULAR(loja, motor, BaseEsquema::Loja);
        m_loja = std::move(loja);
        semear(*m_loja);
    }
    void cleanup() { m_loja.reset(); }

    void listaDaRevisao()
    {
        const QList<ItemConsumo> itens = ConsumoStore(m_loja->conexao()).itens(7);
        // Every item of the table, the one whose product left the catalogue
        // too, not the other table's; in key order, cancelled ones included.
        QCOMPARE(codigos(itens), (QList<qint64>{1, 2, 3, 4, 5}));
        const ItemConsumo &cafe = itens[0];
        QCOMPARE(cafe.codProduto, QStringLiteral("000012"));
        QCOMPARE(cafe.produto, QStringLiteral("CAFÉ C/ LEITE (PROMO)"));
        QCOMPARE(cafe.qtde, 2.0);
        QCOMPARE(cafe.unitario, 7.5);
        QCOMPARE(cafe.total, 15.0);
        QCOMPARE(cafe.cancelado, 0);
        QCOMPARE(itens[3].cancelado, 1);
        // Outside the catalogue: listed with the name stored with it.
        QCOMPARE(itens[4].codProduto, QStringLiteral("999999"));
        QCOMPARE(itens[4].produto, QStringLiteral("PORÇÃO AVULSA"));
        QCOMPARE(itens[4].total, 20.0);
        QVERIFY(ConsumoStore(m_loja->conexao()).itens(8).isEmpty());
    }

    void cancelamento_data()
    {
        QTest::addColumn<QList<qint64>>("cancelar");
        QTest::addColumn<qint64>("falhaEm"); // 0: no failure
        QTest::addColumn<QList<qint64>>("feitos"); // what the store says it cancelled
        QTest::addColumn<QList<int>>("cancelados"); // cancelado of keys 1 to 6 afterwards
        QTest::newRow("dois itens") << QList<qint64>{1, 3} << qint64(0) << QList<qint64>{1, 3} << QList<int>{1, 0, 1, 1, 0, 0};
        QTest::newRow("nenhum") << QList<qint64>{} << qint64(0) << QList<qint64>{} << QList<int>{0, 0, 0, 1, 0, 0};
        QTest::newRow("fora do catálogo") << QList<qint64>{5} << qint64(0) << QList<qint64>{5} << QList<int>{0, 0, 0, 1, 1, 0};
        // The review still listed them: one already cancelled, one moved
        // to table 9 by another station. Neither is touched.
        QTest::newRow("já cancelado e já em outra mesa")
            << QList<qint64>{2, 4, 6} << qint64(0) << QList<qint64>{2} << QList<int>{0, 1, 0, 1, 0, 0};
        QTest::newRow("falha no segundo desfaz o primeiro")
            << QList<qint64>{1, 2, 3} << qint64(2) << QList<qint64>{} << QList<int>{0, 0, 0, 1, 0, 0};
    }
    void cancelamento()
    {
        QFETCH(QList<qint64>, cancelar);
        QFETCH(qint64, falhaEm);
        QFETCH(QList<qint64>, feitos);
        QFETCH(QList<int>, cancelados);
        if (falhaEm)
            falharAoAtualizar(*m_loja, falhaEm);
        try {
            QCOMPARE(ConsumoStore(m_loja->conexao()).cancelar(7, cancelar), feitos);
            QVERIFY(!falhaEm);
        } catch (const ErroBanco &e) {
            QVERIFY2(falhaEm, qPrintable(e.texto()));
            QVERIFY2(e.texto().contains(QStringLiteral("falha simulada")), qPrintable(e.texto()));
        }
        QVERIFY(!m_loja->conexao().emTransacao());
        for (int codigo = 1; codigo <= 6; ++codigo)
            QCOMPARE(linha(*m_loja, codigo).cancelado, cancelados[codigo - 1]);
    }

    void transferencia_data()
    {
        QTest::addColumn<int>("destino");
        QTest::addColumn<QList<qint64>>("mover");
        QTest::addColumn<bool>("destinoAberto");    // opened by this transfer
        QTest::addColumn<QList<qint64>>("restantes");
        QTest::addColumn<bool>("origemEncerrada");
        QTest::addColumn<bool>("semChaveUnica"); // r000001 without a unique key on codigo
        QTest::newRow("mesa livre") << 12 << QList<qint64>{1, 3} << true << QList<qint64>{2, 4, 5} << false << false;
        QTest::newRow("mesa aberta") << 9 << QList<qint64>{2} << false << QList<qint64>{1, 3, 4, 5} << false << false;
        QTest::newRow("mesa aberta, r000001 sem chave única") << 9 << QList<qint64>{2} << false << QList<qint64>{1, 3, 4, 5} << false << true;
        QTest::newRow("mesa livre, r000001 sem chave única") << 12 << QList<qint64>{1} << true << QList<qint64>{2, 3, 4, 5} << false << true;
        QTest::newRow("comanda acima de 116") << 118 << QList<qint64>{1} << true << QList<qint64>{2, 3, 4, 5} << false << false;
        QTest::newRow("só cancelados marcados: nada se move") << 12 << QList<qint64>{} << true << QList<qint64>{1, 2, 3, 4, 5} << false << false;
        QTest::newRow("fora do catálogo se move") << 9 << QList<qint64>{5} << false << QList<qint64>{1, 2, 3, 4} << false << false;
    }
    void transferencia()
    {
        QFETCH(int, destino);
        QFETCH(QList<qint64>, mover);
        QFETCH(bool, destinoAberto);
        QFETCH(QList<qint64>, restantes);
        QFETCH(bool, origemEncerrada);
        QFETCH(bool, semChaveUnica);
        if (semChaveUnica)
            Semente::tirarChaveUnica(*m_loja);
        const ResultadoTransferencia r = ConsumoStore(m_loja->conexao()).transferir({7, destino, mover, kMomento});
        // Looked up before it is opened: never a second row.
        QCOMPARE(linhasDaMesa(*m_loja, destino), 1);
        QCOMPARE(r.movidos, mover);
        QCOMPARE(r.destinoAberto, destinoAberto);
        QCOMPARE(codigos(r.restantes), restantes);
        QCOMPARE(r.origemEncerrada, origemEncerrada);
        QVERIFY(aberta(*m_loja, 7));
        QVERIFY(aberta(*m_loja, destino));
        const QString funcionario =
            m_loja->valor(QStringLiteral("select cod_funcionario from r000001 where codigo = ?"), {destino}).toString();
        if (destinoAberto) {
            // Opened without attendant, at the clock's date and time.
            QVERIFY(funcionario.isEmpty());
            // Read as the stores read it: as text, which every client library returns.
            QCOMPARE(m_loja->valor(QStringLiteral("select cast(data as char(10)) from r000001 where codigo = ?"), {destino}).toString().trimmed(),
                     kMomento.date().toString(Qt::ISODate));
            QCOMPARE(m_loja->valor(QStringLiteral("select hora from r000001 where codigo = ?"), {destino}).toString(),
                     QStringLiteral("21:30:05"));
        } else {
            QCOMPARE(funcionario, QStringLiteral("000002")); // the open row is kept as it was
        }
        for (qint64 codigo = 1; codigo <= 5; ++codigo) {
            const Linha l = linha(*m_loja, codigo);
            if (mover.contains(codigo)) {
                QCOMPARE(l.codMesa, destino);
                QCOMPARE(l.complemento, QStringLiteral("Transf. da Mesa 007"));
                QCOMPARE(l.transfMesa.toInt(), 7);
            } else {
                QCOMPARE(l.codMesa, 7);
                QVERIFY(l.complemento.isEmpty());
                QVERIFY(l.transfMesa.isNull());
            }
        }
        // Quantities, prices and the cancelled flag travel unchanged.
        QCOMPARE(m_loja->valor(QStringLiteral("select sum(total) from r000002")).toDouble(), 15 + 29.7 + 74.95 + 9.9 + 20 + 7.5);
    }

    void origemEncerradaSoSemItens_data()
    {
        QTest::addColumn<QList<qint64>>("mover");
        QTest::addColumn<QList<qint64>>("restantes");
        QTest::newRow("fica o item fora do catálogo") << QList<qint64>{1, 2, 3, 4} << QList<qint64>{5};
        QTest::newRow("fica um cancelado") << QList<qint64>{1, 2, 3, 5} << QList<qint64>{4};
        QTest::newRow("não fica nada") << QList<qint64>{1, 2, 3, 4, 5} << QList<qint64>{};
    }
    // The source is closed only when no item at all is left under it: an
    // item outside the catalogue or a cancelled one keeps it open (the next
    // customer of that table would inherit them).
    void origemEncerradaSoSemItens()
    {
        QFETCH(QList<qint64>, mover);
        QFETCH(QList<qint64>, restantes);
        if (!restantes.contains(4))
            m_loja->exec(QStringLiteral("update r000002 set cancelado = 0 where codigo = 4"));
        const ResultadoTransferencia r = ConsumoStore(m_loja->conexao()).transferir({7, 9, mover, kMomento});
        QCOMPARE(codigos(r.restantes), restantes);
        QCOMPARE(r.origemEncerrada, restantes.isEmpty());
        QCOMPARE(aberta(*m_loja, 7), !restantes.isEmpty());
        QCOMPARE(m_loja->valor(QStringLiteral("select count(*) from r000002 where cod_mesa = 7")).toInt(), restantes.size());
    }

    // Closing a table from the main window counts every item row under it.
    void encerrarSeVazia_data()
    {
        QTest::addColumn<int>("mesa");
        QTest::addColumn<bool>("encerrada");
        QTest::newRow("mesa sem itens") << 12 << true;
        QTest::newRow("só item fora do catálogo") << 7 << false;
    }
    void encerrarSeVazia()
    {
        QFETCH(int, mesa);
        QFETCH(bool, encerrada);
        Semente::mesaAberta(*m_loja, 12);
        m_loja->exec(QStringLiteral("update r000002 set cod_mesa = 8 where codigo <> 5 and cod_mesa = 7"));
        QCOMPARE(MesasStore(m_loja->conexao()).encerrarSeVazia(mesa), encerrada);
        QVERIFY(!m_loja->conexao().emTransacao());
        QCOMPARE(aberta(*m_loja, mesa), !encerrada);
    }

    void falhaNoMeioDaTransferencia_data()
    {
        QTest::addColumn<int>("destino");
        QTest::addColumn<QList<qint64>>("mover");
        QTest::newRow("mesa livre, falha no segundo item") << 12 << QList<qint64>{1, 2, 3};
        QTest::newRow("todos os itens, falha no último") << 9 << QList<qint64>{1, 2, 3, 4};
    }
    void falhaNoMeioDaTransferencia()
    {
        QFETCH(int, destino);
        QFETCH(QList<qint64>, mover);
        m_loja->exec(QStringLiteral("update r000002 set cancelado = 0 where codigo = 4"));
        falharAoAtualizar(*m_loja, mover.size() == 4 ? 4 : 2);
        const bool destinoJaAberto = aberta(*m_loja, destino);
        QVERIFY_THROWS_EXCEPTION(ErroBanco, ConsumoStore(m_loja->conexao()).transferir({7, destino, mover, kMomento}));
        QVERIFY(!m_loja->conexao().emTransacao());
        QCOMPARE(aberta(*m_loja, destino), destinoJaAberto);
        QVERIFY(aberta(*m_loja, 7));
        for (qint64 codigo = 1; codigo <= 5; ++codigo) {
            QCOMPARE(linha(*m_loja, codigo).codMesa, 7);
            QVERIFY(linha(*m_loja, codigo).complemento.isEmpty());
        }
    }

    void contaParcial()
    {
        const QList<ItemParcial> linhas = ConsumoStore(m_loja->conexao()).contaParcial(7);
        // Live items only, catalogue or not, by pad and then by key.
        QStringList vistos;
        for (const ItemParcial &l : linhas)
            vistos << QStringLiteral("%1 %2 %3").arg(l.codVuvavir.value_or(-1)).arg(l.produto).arg(l.total);
        QCOMPARE(vistos, (QStringList{QStringLiteral("118 CAFÉ C/ LEITE (PROMO) 15"), QStringLiteral("118 PICANHA 74.95"),
                                      QStringLiteral("121 CHOPP 300ML 29.7"), QStringLiteral("121 PORÇÃO AVULSA 20")}));
        QCOMPARE(linhas[1].qtde, 0.5);
        // A pad that is not set stays unset.
        const QList<ItemParcial> nove = ConsumoStore(m_loja->conexao()).contaParcial(9);
        QCOMPARE(nove.size(), 1);
        QVERIFY(!nove[0].codVuvavir);
    }
};

QTEST_GUILESS_MAIN(TstConsumoStore)
#include "tst_consumo_store.moc"
