// The consumption review's statements on every engine: the list it shows,
// cancellations and transfers as one transaction each (a failure in the
// middle undoes everything), the destination opened without attendant or
// joined when open, the source closed when nothing listed is left, and the
// partial bill's lines.
#include "apoio/bancos_teste.h"
#include "apoio/semente.h"
#include "consumo_store.h"
#include "erros.h"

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
        // Without the item whose product is not in the catalogue, nor the
        // other table's; in key order, cancelled ones included.
        QCOMPARE(codigos(itens), (QList<qint64>{1, 2, 3, 4}));
        const ItemConsumo &cafe = itens[0];
        QCOMPARE(cafe.codProduto, QStringLiteral("000012"));
        QCOMPARE(cafe.produto, QStringLiteral("CAFÉ C/ LEITE (PROMO)"));
        QCOMPARE(cafe.qtde, 2.0);
        QCOMPARE(cafe.unitario, 7.5);
        QCOMPARE(cafe.total, 15.0);
        QCOMPARE(cafe.cancelado, 0);
        QCOMPARE(itens[3].cancelado, 1);
        QVERIFY(ConsumoStore(m_loja->conexao()).itens(8).isEmpty());
    }

    void cancelamento_data()
    {
        QTest::addColumn<QList<qint64>>("cancelar");
        QTest::addColumn<qint64>("falhaEm"); // 0: no failure
        QTest::addColumn<QList<int>>("cancelados"); // cancelado of keys 1 to 5 afterwards
        QTest::newRow("dois itens") << QList<qint64>{1, 3} << qint64(0) << QList<int>{1, 0, 1, 1, 0};
        QTest::newRow("nenhum") << QList<qint64>{} << qint64(0) << QList<int>{0, 0, 0, 1, 0};
        QTest::newRow("falha no segundo desfaz o primeiro") << QList<qint64>{1, 2, 3} << qint64(2) << QList<int>{0, 0, 0, 1, 0};
    }
    void cancelamento()
    {
        QFETCH(QList<qint64>, cancelar);
        QFETCH(qint64, falhaEm);
        QFETCH(QList<int>, cancelados);
        if (falhaEm)
            falharAoAtualizar(*m_loja, falhaEm);
        try {
            ConsumoStore(m_loja->conexao()).cancelar(cancelar);
            QVERIFY(!falhaEm);
        } catch (const ErroBanco &e) {
            QVERIFY2(falhaEm, qPrintable(e.texto()));
            QVERIFY2(e.texto().contains(QStringLiteral("falha simulada")), qPrintable(e.texto()));
        }
        QVERIFY(!m_loja->conexao().emTransacao());
        for (int codigo = 1; codigo <= 5; ++codigo)
            QCOMPARE(linha(*m_loja, codigo).cancelado, cancelados[codigo - 1]);
    }

    void transferencia_data()
    {
        QTest::addColumn<int>("destino");
        QTest::addColumn<QList<qint64>>("mover");
        QTest::addColumn<bool>("destinoAberto");    // opened by this transfer
        QTest::addColumn<QList<qint64>>("restantes");
        QTest::addColumn<bool>("origemEncerrada");
        QTest::newRow("mesa livre") << 12 << QList<qint64>{1, 3} << true << QList<qint64>{2, 4} << false;
        QTest::newRow("mesa aberta") << 9 << QList<qint64>{2} << false << QList<qint64>{1, 3, 4} << false;
        QTest::newRow("comanda acima de 116") << 118 << QList<qint64>{1} << true << QList<qint64>{2, 3, 4} << false;
        QTest::newRow("só cancelados marcados: nada se move") << 12 << QList<qint64>{} << true << QList<qint64>{1, 2, 3, 4} << false;
    }
    void transferencia()
    {
        QFETCH(int, destino);
        QFETCH(QList<qint64>, mover);
        QFETCH(bool, destinoAberto);
        QFETCH(QList<qint64>, restantes);
        QFETCH(bool, origemEncerrada);
        const ResultadoTransferencia r = ConsumoStore(m_loja->conexao()).transferir({7, destino, mover, kMomento});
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
            QCOMPARE(m_loja->valor(QStringLiteral("select data from r000001 where codigo = ?"), {destino}).toDate(), kMomento.date());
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

    void ultimoItemFechaAOrigem()
    {
        // Every listed item moves: the source is closed, and the item whose
        // product is not in the catalogue stays under the old number.
        m_loja->exec(QStringLiteral("update r000002 set cancelado = 0 where codigo = 4"));
        const ResultadoTransferencia r = ConsumoStore(m_loja->conexao()).transferir({7, 9, {1, 2, 3, 4}, kMomento});
        QVERIFY(r.restantes.isEmpty());
        QVERIFY(r.origemEncerrada);
        QVERIFY(!aberta(*m_loja, 7));
        QCOMPARE(linha(*m_loja, 5).codMesa, 7);
        QCOMPARE(codigos(ConsumoStore(m_loja->conexao()).itens(9)), (QList<qint64>{1, 2, 3, 4, 6}));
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
