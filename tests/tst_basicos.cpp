// Pure helpers: zero-fill, strict conversions, the ini reader, addresses,
// a cluster's node list, the SQL Server time-outs, what each engine's error
// codes mean, the quick notes file.
#include "conversoes.h"
#include "endereco_banco.h"
#include "erros.h"
#include "lerini.h"
#include "conexao.h"
#include "observacoes_rapidas.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>

class TstBasicos : public QObject
{
    Q_OBJECT

private slots:
    void zerarcodigo_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<int>("qtde");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("curto") << "12" << 6 << "000012";
        QTest::newRow("mesa") << "7" << 3 << "007";
        QTest::newRow("exato") << "123456" << 6 << "123456";
        QTest::newRow("longo fica igual") << "7891234000017" << 6 << "7891234000017";
        QTest::newRow("vazio vira zeros") << "" << 3 << "000";
        QTest::newRow("letras") << "AB" << 4 << "00AB";
    }
    void zerarcodigo()
    {
        QFETCH(QString, codigo);
        QFETCH(int, qtde);
        QFETCH(QString, esperado);
        QCOMPARE(::zerarcodigo(codigo, qtde), esperado);
    }

    void inteiroEstrito_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("valido");
        QTest::addColumn<int>("valor");
        QTest::newRow("zeros à esquerda") << "001234" << true << 1234;
        QTest::newRow("negativo") << "-5" << true << -5;
        QTest::newRow("vazio") << "" << false << 0;
        QTest::newRow("decimal") << "2,5" << false << 0;
        QTest::newRow("letras") << "12a" << false << 0;
        QTest::newRow("espaço no fim") << "12 " << false << 0;
    }
    void inteiroEstrito()
    {
        QFETCH(QString, texto);
        QFETCH(bool, valido);
        QFETCH(int, valor);
        if (valido) {
            QCOMPARE(textoParaInteiro(texto), valor);
            return;
        }
        try {
            textoParaInteiro(texto);
            QFAIL("conversão deveria falhar");
        } catch (const ErroVuvavir &e) {
            QCOMPARE(e.texto(), QStringLiteral("'%1' is not a valid integer value").arg(texto));
        }
    }

    void realDigitado_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("valor");
        QTest::addColumn<bool>("valido");
        QTest::newRow("vírgula decimal") << "2,5" << 2.5 << true;
        QTest::newRow("ponto do teclado numérico é decimal") << "0.500" << 0.5 << true;
        QTest::newRow("ponto com três casas não é milhar") << "1.500" << 1.5 << true;
        QTest::newRow("sem inteiro") << ",75" << 0.75 << true;
        QTest::newRow("separador no fim") << "5," << 5.0 << true;
        QTest::newRow("sinal") << "-3" << -3.0 << true;
        QTest::newRow("espaços em volta") << " 4 " << 4.0 << true;
        QTest::newRow("formato agrupado da tela") << "1.234,50" << 0.0 << false;
        QTest::newRow("agrupado em inglês") << "1,234.5" << 0.0 << false;
        QTest::newRow("dois pontos") << "1.2.3" << 0.0 << false;
        QTest::newRow("letra") << "2.5x" << 0.0 << false;
        QTest::newRow("vazio") << "" << 0.0 << false;
        QTest::newRow("só o sinal") << "-" << 0.0 << false;
        QTest::newRow("inf") << "inf" << 0.0 << false;
        QTest::newRow("nan") << "nan" << 0.0 << false;
        QTest::newRow("expoente") << "1e3" << 0.0 << false;
    }
    void realDigitado()
    {
        QFETCH(QString, texto);
        QFETCH(double, valor);
        QFETCH(bool, valido);
        if (valido) {
            QCOMPARE(textoParaReal(texto), valor);
            QVERIFY(numeroEmDigitacao(texto));
            return;
        }
        try {
            textoParaReal(texto);
            QFAIL("conversão deveria falhar");
        } catch (const ErroVuvavir &e) {
            QCOMPARE(e.texto(), QStringLiteral("'%1' is not a valid floating point value").arg(texto));
        }
    }

    void lerIni_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QString>("secao");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("esperado");
        const QByteArray normal = "[Balanca]\nModelo=2\nPorta = COM3 \nTimeout=1500\n[Outra]\nModelo=9\n";
        QTest::newRow("valor") << normal << "Balanca" << "Modelo" << "2";
        QTest::newRow("brancos em volta") << normal << "Balanca" << "Porta" << "COM3";
        QTest::newRow("seção em minúsculas") << normal << "balanca" << "timeout" << "1500";
        QTest::newRow("chaves em maiúsculas") << QByteArray("[BALANCA]\r\nMODELO=4\r\n") << "Balanca" << "Modelo" << "4";
        QTest::newRow("outra seção não vaza") << normal << "Balanca" << "Baudrate" << "padrao";
        QTest::newRow("seção ausente") << normal << "Impressora" << "Modelo" << "padrao";
        QTest::newRow("latin-1") << QByteArray("[Balanca]\nPorta=Balan\xe7" "a\n") << "Balanca" << "Porta" << "Balança";
        QTest::newRow("valor vazio") << QByteArray("[Balanca]\nTimeout=\n") << "Balanca" << "Timeout" << "";
    }
    void lerIni()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, secao);
        QFETCH(QString, chave);
        QFETCH(QString, esperado);
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(QStringLiteral("cfg.ini"));
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        f.close();
        QCOMPARE(LerIni(arquivo, secao, chave, QStringLiteral("padrao")), esperado);
    }

    void lerIniSemArquivo()
    {
        QCOMPARE(LerIni(QStringLiteral("/nao/existe/cfg.ini"), QStringLiteral("Balanca"), QStringLiteral("Modelo"),
                        QStringLiteral("0")),
                 QStringLiteral("0"));
    }

    void enderecos()
    {
        const ConfigConexao m = configDeEndereco(QStringLiteral("mysql://ziowctf_qiz:Zaca#09805033@127.0.0.1:3307/loja"));
        QCOMPARE(m.valor(QStringLiteral("DriverID")), QStringLiteral("MYSQL"));
        QCOMPARE(m.valor(QStringLiteral("User_Name")), QStringLiteral("ziowctf_qiz"));
        QCOMPARE(m.valor(QStringLiteral("Password")), QStringLiteral("Zaca#09805033"));
        QCOMPARE(m.valor(QStringLiteral("Server")), QStringLiteral("127.0.0.1:3307"));
        QCOMPARE(m.valor(QStringLiteral("Database")), QStringLiteral("loja"));
        const ConfigConexao f = configDeEndereco(QStringLiteral("firebird://SYSDBA:quillnest@10.0.0.5//dados/loja.fdb"));
        QCOMPARE(f.valor(QStringLiteral("DriverID")), QStringLiteral("FB"));
        QCOMPARE(f.valor(QStringLiteral("Server")), QStringLiteral("10.0.0.5"));
        QCOMPARE(f.valor(QStringLiteral("Database")), QStringLiteral("/dados/loja.fdb"));
        QCOMPARE(configDeEndereco(QStringLiteral("sqlite:/tmp/x.db")).valor(QStringLiteral("Database")), QStringLiteral("/tmp/x.db"));
        for (const char *ruim : {"postgres://a:b@h/d", "mysql://semarroba/d", "mysql://a:b@host", "sqlite:"})
            QVERIFY_THROWS_EXCEPTION(ErroVuvavir, configDeEndereco(QString::fromLatin1(ruim)));
    }

    void nosDoServidor_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QStringList>("nos");
        QTest::newRow("um servidor") << "127.0.0.1" << QStringList{QStringLiteral("127.0.0.1")};
        QTest::newRow("um servidor com porta") << "db:3307" << QStringList{QStringLiteral("db:3307")};
        // The last node keeps its port: it is one node of the list, not the list's port.
        QTest::newRow("três nós") << "db1:3306, db2:3307 ,db3"
                                  << QStringList{QStringLiteral("db1:3306"), QStringLiteral("db2:3307"), QStringLiteral("db3")};
        QTest::newRow("vírgulas sobrando") << ",db1,,db2," << QStringList{QStringLiteral("db1"), QStringLiteral("db2")};
        QTest::newRow("nenhum") << "" << QStringList{QString()};
    }

    void nosDoServidor()
    {
        QFETCH(QString, server);
        QFETCH(QStringList, nos);
        QCOMPARE(::nosDoServidor(server), nos);
        // An address with a node list keeps it whole.
        if (!nos.first().isEmpty()) {
            const ConfigConexao c = configDeEndereco(QStringLiteral("mysql://u:p@%1/loja").arg(nos.join(QLatin1Char(','))));
            QCOMPARE(::nosDoServidor(c.valor(QStringLiteral("Server"))), nos);
        }
    }

    // SQL Server: the login gives up after 3 s, a statement after [Banco]
    // Timeout (the connection time-out applies to every request).
    void opcoesSqlServer()
    {
        QCOMPARE(::opcoesSqlServer(10), QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=3;SQL_ATTR_CONNECTION_TIMEOUT=10"));
        QCOMPARE(::opcoesSqlServer(25), QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=3;SQL_ATTR_CONNECTION_TIMEOUT=25"));
    }

    void tipoDoErro_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("tipo");
        const auto linha = [](const char *nome, const char *driver, const char *codigo, const char *texto, ErroBanco::Tipo tipo) {
            QTest::newRow(nome) << QString::fromLatin1(driver) << QString::fromLatin1(codigo) << QString::fromUtf8(texto) << int(tipo);
        };
        linha("mariadb: deadlock ou certificação", "QMYSQL", "1213", "Deadlock found", ErroBanco::Tipo::Conflito);
        linha("mariadb: nó fora do componente primário", "QMYSQL", "1047", "WSREP has not yet prepared node for application use",
              ErroBanco::Tipo::ConexaoPerdida);
        linha("mariadb: commit recusado pelo nó", "QMYSQL", "1180", "Got error 6 during COMMIT", ErroBanco::Tipo::ConexaoPerdida);
        linha("mariadb: servidor sumiu", "QMYSQL", "2013", "Lost connection", ErroBanco::Tipo::ConexaoPerdida);
        linha("mariadb: tabela inexistente", "QMYSQL", "1146", "Table doesn't exist", ErroBanco::Tipo::TabelaInexistente);
        linha("mariadb: chave duplicada", "QMYSQL", "1062", "Duplicate entry", ErroBanco::Tipo::ChaveDuplicada);
        linha("mariadb: outro", "QMYSQL", "1064", "syntax", ErroBanco::Tipo::Outro);
        linha("firebird: conflito de atualização", "QIBASE", "-913", "update conflicts with concurrent update",
              ErroBanco::Tipo::Conflito);
        linha("firebird: tabela inexistente", "QIBASE", "-204", "Table unknown", ErroBanco::Tipo::TabelaInexistente);
        linha("sql server: tempo esgotado", "QODBC", "HYT00", "Timeout expired", ErroBanco::Tipo::ConexaoPerdida);
        linha("sql server: conexão sem resposta", "QODBC", "HYT01", "Connection timeout expired", ErroBanco::Tipo::ConexaoPerdida);
        linha("sql server: link de comunicação", "QODBC", "08S01", "Communication link failure", ErroBanco::Tipo::ConexaoPerdida);
        linha("sql server: chave duplicada", "QODBC", "2627", "Violation of PRIMARY KEY", ErroBanco::Tipo::ChaveDuplicada);
        linha("sqlite: tabela inexistente", "QSQLITE", "1", "no such table: vuvavir_trava", ErroBanco::Tipo::TabelaInexistente);
        linha("sqlite: outro erro genérico", "QSQLITE", "1", "near \"x\": syntax error", ErroBanco::Tipo::Outro);
    }

    void tipoDoErro()
    {
        QFETCH(QString, driver);
        QFETCH(QString, codigo);
        QFETCH(QString, texto);
        QFETCH(int, tipo);
        QCOMPARE(int(tipoDoErroSql(driver, QSqlError(QString(), texto, QSqlError::StatementError, codigo))), tipo);
    }

    // CFG/observacoes.txt: what the IT person wrote, else the built-in list.
    void observacoesRapidas_data()
    {
        QTest::addColumn<QString>("forma"); // "arquivo", "ausente", "pasta"
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QStringList>("notas"); // empty: the built-in list
        QTest::addColumn<QString>("erro");      // part of the reason; empty: none
        QTest::newRow("linhas, brancos, comentários")
            << "arquivo" << QByteArray("; notas da casa\r\n  SEM CEBOLA  \r\n\r\nPonto: mal passado\n;SEM SAL\nAÇÚCAR À PARTE")
            << QStringList{QStringLiteral("SEM CEBOLA"), QStringLiteral("Ponto: mal passado"), QStringLiteral("AÇÚCAR À PARTE")} << "";
        QTest::newRow("BOM do Bloco de Notas") << "arquivo" << QByteArray("\xef\xbb\xbfSEM GELO\n") << QStringList{QStringLiteral("SEM GELO")} << "";
        QByteArray trinta;
        QStringList vinteEQuatro;
        for (int i = 1; i <= 30; ++i) {
            trinta += "NOTA " + QByteArray::number(i) + "\n";
            if (i <= ObservacoesRapidas::kMaximo)
                vinteEQuatro << QStringLiteral("NOTA %1").arg(i);
        }
        QTest::newRow("no máximo 24") << "arquivo" << trinta << vinteEQuatro << "";
        QTest::newRow("sem arquivo: a lista padrão") << "ausente" << QByteArray() << QStringList() << "";
        QTest::newRow("não é UTF-8") << "arquivo" << QByteArray("SEM A\xc7UCAR\n") << QStringList() << "UTF-8";
        QTest::newRow("uma pasta no lugar") << "pasta" << QByteArray() << QStringList() << "pasta";
    }
    void observacoesRapidas()
    {
        QFETCH(QString, forma);
        QFETCH(QByteArray, conteudo);
        QFETCH(QStringList, notas);
        QFETCH(QString, erro);
        QTemporaryDir pasta;
        const QString arquivo = ObservacoesRapidas::arquivoAoLadoDe(pasta.filePath(QStringLiteral("cfg.ini")));
        QCOMPARE(arquivo, pasta.filePath(QStringLiteral("observacoes.txt")));
        if (forma == QLatin1String("arquivo")) {
            QFile f(arquivo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(conteudo);
        } else if (forma == QLatin1String("pasta")) {
            QVERIFY(QDir().mkpath(arquivo));
        }
        const ObservacoesRapidas::Leitura r = ObservacoesRapidas::ler(arquivo);
        QCOMPARE(r.notas, notas.isEmpty() ? ObservacoesRapidas::padrao() : notas);
        if (erro.isEmpty()) {
            QCOMPARE(r.erro, QString());
        } else {
            QVERIFY2(r.erro.contains(erro), qPrintable(r.erro));
            QVERIFY2(r.erro.contains(QDir::toNativeSeparators(arquivo)), qPrintable(r.erro));
        }
    }

    void observacoesPadrao()
    {
        const QStringList padrao = ObservacoesRapidas::padrao();
        QVERIFY(padrao.contains(QStringLiteral("SEM CEBOLA")));
        QVERIFY(padrao.size() <= ObservacoesRapidas::kMaximo);
        QCOMPARE(QSet<QString>(padrao.begin(), padrao.end()).size(), padrao.size());
    }
};

QTEST_GUILESS_MAIN(TstBasicos)
#include "tst_basicos.moc"
