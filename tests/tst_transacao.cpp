// Writes that belong together, on every engine: a scoped transaction that
// commits or rolls back, a connection lost inside it that never carries on
// outside it, statements bound again in a loop, the meaning of an engine's
// error told by its code, and the wait indicator around database work.
#include "apoio/bancos_teste.h"
#include "consulta.h"
#include "erros.h"

#include <QtTest>

class TstTransacao : public QObject
{
    Q_OBJECT

    static int contar(BancoTeste &b) { return b.valor(QStringLiteral("select count(*) from r000001")).toInt(); }

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<Motor>("motor");
        QTest::newRow("sqlite") << Motor::SQLite;
        QTest::newRow("mariadb") << Motor::MariaDB;
        QTest::newRow("firebird") << Motor::Firebird;
    }

    void commitERollback()
    {
        QFETCH_GLOBAL(Motor, motor);
        CRIAR_BANCO_OU_PULAR(b, motor, BaseEsquema::Loja);
        ConexaoBanco c(QStringLiteral("tx_%1").arg(QLatin1String(nomeMotor(motor))));
        c.definirConfig(b->config());
        {
            Transacao tx(c);
            Consulta q(c, QStringLiteral("insert into r000001 (codigo, hora) values (?, ?)"));
            for (int n : {1, 2, 3})
                (q << n << QStringLiteral("10:00:00")).executar(); // one statement, bound again each time
            QCOMPARE(Consulta(c, QStringLiteral("select count(*) from r000001")).executar().proxima(), true);
        } // no commit: rolled back
        QCOMPARE(contar(*b), 0);
        {
            Transacao tx(c);
            Consulta q(c, QStringLiteral("insert into r000001 (codigo) values (?)"));
            (q << 7).executar();
            (q << 8).executar();
            tx.commit();
        }
        QCOMPARE(contar(*b), 2);
        // A failure in the middle undoes the statements before it.
        try {
            Transacao tx(c);
            Consulta q(c, QStringLiteral("insert into r000001 (codigo) values (?)"));
            (q << 9).executar();
            (q << 7).executar(); // 7 is open already
            tx.commit();
            QFAIL("a chave repetida deveria falhar");
        } catch (const ErroBanco &e) {
            QVERIFY2(e.chaveDuplicada(), qPrintable(e.texto() + QStringLiteral(" / código ") + e.codigoNativo()));
        }
        QCOMPARE(contar(*b), 2);
        QVERIFY(!c.emTransacao());
    }

    void tipoDoErroPeloCodigo()
    {
        QFETCH_GLOBAL(Motor, motor);
        CRIAR_BANCO_OU_PULAR(b, motor, BaseEsquema::Loja);
        b->exec(QStringLiteral("insert into r000001 (codigo) values (7)"));
        try {
            b->exec(QStringLiteral("insert into r000001 (codigo) values (7)"));
            QFAIL("a chave repetida deveria falhar");
        } catch (const ErroBanco &e) {
            QVERIFY2(e.chaveDuplicada(), qPrintable(e.texto() + QStringLiteral(" / código ") + e.codigoNativo()));
            QVERIFY(!e.texto().isEmpty());
        }
        for (const char *sql : {"insert into r000001 (nada) values (1)", "select nada from r000001"}) {
            try {
                b->exec(QString::fromLatin1(sql));
                QFAIL(sql);
            } catch (const ErroBanco &e) {
                QVERIFY2(e.tipo() == ErroBanco::Tipo::Outro, qPrintable(e.texto() + QStringLiteral(" / código ") + e.codigoNativo()));
            }
        }
    }

    void conexaoPerdidaNaTransacao()
    {
        QFETCH_GLOBAL(Motor, motor);
        if (motor != Motor::MariaDB)
            QSKIP("a sessão é derrubada com KILL do MariaDB");
        CRIAR_BANCO_OU_PULAR(b, motor, BaseEsquema::Loja);
        ConexaoBanco c(QStringLiteral("tx_perdida"));
        c.definirConfig(b->config());
        const auto sessao = [&c] {
            Consulta q(c, QStringLiteral("select connection_id()"));
            q.executar();
            q.proxima();
            return q.valor(0).toLongLong();
        };
        {
            Transacao tx(c);
            Consulta(c, QStringLiteral("insert into r000001 (codigo) values (1)")).executar();
            b->exec(QStringLiteral("kill %1").arg(sessao()));
            // Neither the next statement nor the commit may reconnect and go
            // on outside the transaction the server has dropped.
            QVERIFY_THROWS_EXCEPTION(ErroBanco, Consulta(c, QStringLiteral("insert into r000001 (codigo) values (2)")).executar());
            QVERIFY_THROWS_EXCEPTION(ErroBanco, Consulta(c, QStringLiteral("insert into r000001 (codigo) values (3)")).executar());
            try {
                tx.commit();
                QFAIL("o commit deveria falhar");
            } catch (const ErroBanco &e) {
                QVERIFY(e.conexaoPerdida());
            }
        }
        QCOMPARE(contar(*b), 0);
        // Outside a transaction the connection comes back by itself.
        (Consulta(c, QStringLiteral("insert into r000001 (codigo) values (?)")) << 4).executar();
        QCOMPARE(contar(*b), 1);
        // A session dropped between two statements: the next one runs on a
        // new connection, reads and bound writes alike.
        b->exec(QStringLiteral("kill %1").arg(sessao()));
        QVERIFY(Consulta(c, QStringLiteral("select count(*) from r000001")).executar().proxima());
        b->exec(QStringLiteral("kill %1").arg(sessao()));
        (Consulta(c, QStringLiteral("insert into r000001 (codigo) values (?)")) << 5).executar();
        QCOMPARE(contar(*b), 2);
        // A session dropped before a transaction begins: nothing of it has
        // run, so it begins on a new connection ("Gravar" after a night idle).
        b->exec(QStringLiteral("kill %1").arg(sessao()));
        {
            Transacao tx(c);
            (Consulta(c, QStringLiteral("insert into r000001 (codigo) values (?)")) << 6).executar();
            tx.commit();
        }
        QCOMPARE(contar(*b), 3);
    }
};

QTEST_GUILESS_MAIN(TstTransacao)
#include "tst_transacao.moc"
