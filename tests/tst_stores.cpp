// The stores' statements on every engine the store database can be on:
// keys handed back by the database, dates and totals read back, joins.
#include "apoio/bancos_teste.h"
#include "apoio_store.h"
#include "consumo_store.h"
#include "erros.h"
#include "funcionarios_store.h"
#include "itens_store.h"
#include "mesas_store.h"

#include <QtTest>

Q_DECLARE_METATYPE(Motor)

class TstStores : public QObject
{
    Q_OBJECT

    std::unique_ptr<BancoTeste> loja;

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
        loja.reset();
        CRIAR_BANCO_OU_PULAR(banco, motor, BaseEsquema::Loja);
        loja = std::move(banco);
        loja->exec(QStringLiteral("insert into c000025 (codigo, produto, unidade, precovenda) values ('000001', 'CHOPP', 'UN', 9.9)"));
        loja->exec(QStringLiteral("insert into c000008 (codigo, nome, f_vendedor) values ('000001', 'JOÃO PEDRO', 1)"));
    }

    void mesas()
    {
        MesasStore mesas(loja->conexao());
        mesas.abrir(150, QDate(2026, 12, 12), QStringLiteral("21:05:09"), QStringLiteral("000001"));
        mesas.abrir(7, QDate(2026, 12, 12), QStringLiteral("21:06:00"), std::nullopt); // opened by a transfer
        QCOMPARE(mesas.numerosAbertos(), (QList<int>{7, 150}));
        const auto sete = mesas.buscar(7);
        QVERIFY(sete);
        QCOMPARE(sete->data, QStringLiteral("12/12/2026"));
        QCOMPARE(sete->hora, QStringLiteral("21:06:00"));
        QCOMPARE(FuncionariosStore(loja->conexao()).nome(sete->codFuncionario), QString());
        QCOMPARE(FuncionariosStore(loja->conexao()).nome(mesas.buscar(150)->codFuncionario), QStringLiteral("JOÃO PEDRO"));
        mesas.excluir(7);
        QVERIFY(!mesas.buscar(7));
        QCOMPARE(mesas.numerosAbertos(), QList<int>{150});
        // The number is the key: a second opening of the same number fails
        // instead of giving the table two rows.
        QVERIFY_THROWS_EXCEPTION(ErroBanco, mesas.abrir(150, QDate(2026, 12, 12), QStringLiteral("22:00:00"), std::nullopt));
    }

    void itens()
    {
        ItensStore itens(loja->conexao());
        const QVariant primeiro = itens.gravar({7, QStringLiteral("000001"), 2.5, 4.0, 10.0, QStringLiteral("PÃO D'ÁGUA")});
        const QVariant segundo = itens.gravar({7, QStringLiteral("999999"), 1, 3.5, 3.5, QStringLiteral("SEM CADASTRO")});
        QVERIFY(segundo.toLongLong() > primeiro.toLongLong());
        const auto linha = itens.linhaTicket(primeiro);
        QVERIFY(linha);
        QCOMPARE(linha->produto, QStringLiteral("PÃO D'ÁGUA"));
        QCOMPARE(linha->qtde, 2.5);
        QCOMPARE(loja->valor(QStringLiteral("select cancelado from r000002 where codigo = ?"), {primeiro}).toInt(), 0);

        loja->exec(QStringLiteral("update r000002 set cancelado = 1 where codigo = ?"), {primeiro});
        QCOMPARE(itens.totalVivo(7), 3.5);  // cancelled left out, unknown product counted
        QCOMPARE(itens.totalVivo(8), 0.0);  // no items: 0, not null
        // Cancelled or not, in the catalogue or not: both rows are under 7.
        QCOMPARE(itens.contar(7), 2);
        QCOMPARE(itens.contar(8), 0);
    }

    // The kitchen's note goes to complemento in the same insert; an item
    // without one is the seven columns it always was; too long is refused
    // whole, never cut.
    void itemComObservacao()
    {
        ItensStore itens(loja->conexao());
        QCOMPARE(itens.larguraComplemento(), 100); // as the schema declares it, on every engine
        ItemNovo comNota{7, QStringLiteral("000001"), 1, 9.9, 9.9, QStringLiteral("CHOPP")};
        comNota.observacao = QStringLiteral("SEM COLARINHO, BEM GELADA");
        const QVariant codigo = itens.gravar(comNota);
        QCOMPARE(loja->valor(QStringLiteral("select complemento from r000002 where codigo = ?"), {codigo}).toString(),
                 comNota.observacao);
        const QVariant semNota = itens.gravar({7, QStringLiteral("000001"), 1, 9.9, 9.9, QStringLiteral("CHOPP")});
        QVERIFY(loja->valor(QStringLiteral("select complemento from r000002 where codigo = ?"), {semNota}).isNull());

        ItemNovo longa = comNota;
        longa.observacao = QString(101, QLatin1Char('X'));
        QVERIFY_THROWS_EXCEPTION(ErroVuvavir, itens.gravar(longa));
        longa.observacao.chop(1); // exactly the width fits
        const QVariant cheia = itens.gravar(longa);
        QCOMPARE(loja->valor(QStringLiteral("select complemento from r000002 where codigo = ?"), {cheia}).toString(),
                 longa.observacao);
        QCOMPARE(loja->valor(QStringLiteral("select count(*) from r000002")).toInt(), 3);

        // The review lists the note; a transfer still replaces it.
        const QList<ItemConsumo> lista = ConsumoStore(loja->conexao()).itens(7);
        QCOMPARE(lista.size(), 3);
        QCOMPARE(lista.first().complemento, comNota.observacao);
        ConsumoStore(loja->conexao()).transferir({7, 12, {codigo.toLongLong()}, QDateTime(QDate(2026, 12, 12), QTime(21, 0))});
        QCOMPARE(loja->valor(QStringLiteral("select complemento from r000002 where codigo = ?"), {codigo}).toString(),
                 QStringLiteral("Transf. da Mesa 007"));
    }

    void apoio()
    {
        loja->exec(QStringLiteral("insert into r000003 (codigo) values (1)"));
        ApoioStore(loja->conexao()).esvaziar();
        QCOMPARE(loja->valor(QStringLiteral("select count(*) from r000003")).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TstStores)
#include "tst_stores.moc"
