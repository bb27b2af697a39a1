// The support log: its line format, rotation, the lines of the events a
// technician looks for (a message shown, a connection attempt, a connection
// lost and restored, a ticket that did not print), QT_LOGGING_RULES, and the
// real program with a log folder it cannot write.
#include "apoio/bancos_teste.h"
#include "arquivo_registro.h"
#include "consulta.h"
#include "erros.h"
#include "mensagens.h"
#include "modulo.h"
#include "pedidos_pendentes.h"
#include "registro.h"
#include "versao.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// Reads the file as UTF-8 and splits it on '\n', skipping empty parts so the final newline adds no
// empty line. A file that cannot be opened yields an empty list, which callers see as having no
// lines.
QStringList linhas(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The lines of the file that contain every piece given.
QStringList com(const QStringList &todas, const QStringList &pedacos)
{
    QStringList r;
    for (const QString &l : todas) {
        // all_of over an empty list of pieces is true, so passing no pieces returns every line.
        if (std::all_of(pedacos.begin(), pedacos.end(), [&](const QString &p) { return l.contains(p); }))
            r.append(l);
    }
    return r;
}

// The shape every log line must have: a date, a time with three-digit milliseconds, one of the
// five level words, a category of word characters and dots, a colon, then the text. It is anchored
// at both ends, so a line broken in two fails.
const QRegularExpression kFormato(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (debug|info|warning|critical|fatal) [\w.]+: .*$)"));

// A log installed as Qt's handler for one test, in a folder of its own.
struct RegistroTeste
{
    // Declared before registro so the folder exists when the log opens its path. Members are
    // destroyed in reverse order, so the log is gone before the folder is removed.
    QTemporaryDir pasta;
    ArquivoRegistro registro{pasta.filePath(QStringLiteral("vuvavir.log"))};
    // Installs the log as Qt's message handler, so qInfo/qWarning output from the code under test
    // lands in this file.
    RegistroTeste() { registro.instalar(); }
    QStringList ler()
    {
        // Called before reading, so the lines written so far are in the file when linhas reads it.
        registro.esvaziar();
        return linhas(registro.caminho());
    }
};

} // namespace

class TstRegistro : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test. It puts Mensagens in its test mode, clears it, and resets the
    // logging filter rules, so a rule set by one test does not silence the next one.
    void init()
    {
        Mensagens::Teste::ativar();
        Mensagens::Teste::limpar();
        QLoggingCategory::setFilterRules(QString());
    }

    void formato_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("info") << int(QtInfoMsg) << QStringLiteral("conectada")
                              << QStringLiteral("2026-12-13 21:40:05.007 info vuvavir.conexao: conectada\n");
        // "\r\n", "\r" and "\n" each become " | ", which keeps one entry on one line. The space
        // after the last break stays, so "\n O" becomes " |  O" with two spaces.
        QTest::newRow("aviso com quebras")
            << int(QtWarningMsg) << QStringLiteral("Não foi possível conectar!\r\nCaminho: x : y\n O sistema será finalizado!")
            << QStringLiteral("2026-12-13 21:40:05.007 warning vuvavir.conexao: Não foi possível conectar! | Caminho: x : y |  O "
                              "sistema será finalizado!\n");
        QTest::newRow("crítico") << int(QtCriticalMsg) << QStringLiteral("a\rb")
                                 << QStringLiteral("2026-12-13 21:40:05.007 critical vuvavir.conexao: a | b\n");
    }
    void formato()
    {
        QFETCH(int, tipo);
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        // The 7 ms shows that milliseconds are padded to three digits: "05.007".
        const QDateTime quando(QDate(2026, 12, 13), QTime(21, 40, 5, 7));
        const QString linha = ArquivoRegistro::formatar(quando, QtMsgType(tipo), "vuvavir.conexao", texto);
        QCOMPARE(linha, esperado);
        // Exactly one newline, the terminating one, whatever breaks the text had.
        QCOMPARE(linha.count(QLatin1Char('\n')), 1);
    }

    void rotacao()
    {
        QTemporaryDir pasta;
        const QString caminho = pasta.filePath(QStringLiteral("vuvavir.log"));
        {
            // Limit of 1000 bytes and 3 files in all: the file itself, .1 and .2. The inner scope
            // destroys the log, closing its files, before the sizes are checked.
            ArquivoRegistro r(caminho, 1000, 3);
            // arg(i, 3, 10, '0') zero-pads the numbers to "001".."200". This lets mid(6, 3) read
            // them back after the six characters of "linha ".
            for (int i = 1; i <= 200; ++i)
                r.escrever(QStringLiteral("linha %1 .........................................\n").arg(i, 3, 10, QLatin1Char('0')));
            QVERIFY(r.esvaziar());
            // 200 lines of this length far exceed 3 × 1000 bytes, so rotation happened several
            // times and only three files remain.
            QCOMPARE(r.arquivosExistentes(),
                     QStringList({caminho, caminho + QStringLiteral(".1"), caminho + QStringLiteral(".2")}));
        }
        QVERIFY(!QFile::exists(caminho + QStringLiteral(".3")));
        for (const QString &sufixo : {QString(), QStringLiteral(".1"), QStringLiteral(".2")})
            QVERIFY2(QFileInfo(caminho + sufixo).size() <= 1000, qPrintable(sufixo));
        // The newest lines in the file itself, the one before in .1, and
        // the oldest gone.
        QVERIFY(linhas(caminho).last().startsWith(QStringLiteral("linha 200")));
        const QStringList anterior = linhas(caminho + QStringLiteral(".1"));
        const QStringList atual = linhas(caminho);
        QCOMPARE(anterior.last().mid(6, 3).toInt() + 1, atual.first().mid(6, 3).toInt());
        // The oldest lines were pushed out of .2 and deleted, not kept somewhere.
        QVERIFY(com(linhas(caminho + QStringLiteral(".2")), {QStringLiteral("linha 001")}).isEmpty());
    }

    // Each message box shown leaves one line in the vuvavir.mensagem category, with the box title
    // in quotes. The error box goes in at warning level, the confirmation at info.
    void caixaMostrada()
    {
        RegistroTeste t;
        Mensagens::erroPadrao(nullptr, QStringLiteral("Lost connection to server at 'reading initial communication packet'"));
        Mensagens::confirmar(nullptr, QStringLiteral("Aviso"), QStringLiteral("Confirma o encerramento do sistema?"));
        const QStringList todas = t.ler();
        const QStringList erro = com(todas, {QStringLiteral(" warning vuvavir.mensagem: caixa \"Zavuruv Edidadivoz - Eruroza\": "
                                                            "Lost connection to server at 'reading initial communication packet'")});
        QCOMPARE(erro.size(), 1);
        // The error line is also checked against the full line shape, timestamp included.
        QVERIFY2(kFormato.match(erro.first()).hasMatch(), qPrintable(erro.first()));
        QCOMPARE(com(todas, {QStringLiteral(" info vuvavir.mensagem: caixa \"Aviso\": Confirma o encerramento do sistema?")}).size(), 1);
    }

    // Qt's own filter rules reach the log's categories: with vuvavir.mensagem disabled, the first
    // box leaves no line.
    void regrasDoQtDesligamCategorias()
    {
        RegistroTeste t;
        QLoggingCategory::setFilterRules(QStringLiteral("vuvavir.mensagem=false"));
        Mensagens::erro(nullptr, QStringLiteral("desligada"));
        // Each setFilterRules call replaces the previous rules, so this lifts the ban and the
        // second box is logged in the same category.
        QLoggingCategory::setFilterRules(QStringLiteral("vuvavir.mensagem.info=true"));
        Mensagens::erro(nullptr, QStringLiteral("ligada"));
        const QStringList todas = t.ler();
        QVERIFY(com(todas, {QStringLiteral("desligada")}).isEmpty());
        QCOMPARE(com(todas, {QStringLiteral("vuvavir.mensagem"), QStringLiteral("ligada")}).size(), 1);
    }

    // The opener stands in for the real connection opening. Any configuration whose DriverID is
    // MSSQL throws ErroBanco; any other is opened as an SQLite file in the temporary folder,
    // whatever driver it names.
    void tentativasDasCadeias()
    {
        RegistroTeste t;
        QTemporaryDir pasta;
        const QString arquivoPdv = pasta.filePath(QStringLiteral("pdv.db"));
        // The station's first two point-of-sale attempts fail, the third
        // opens an SQLite file in place of the Firebird one.
        AbridorConexao abridor = [&](const ConfigConexao &c, const QString &nome) {
            if (c.valor(QStringLiteral("DriverID")) == QLatin1String("MSSQL"))
                throw ErroBanco(QStringLiteral("Adaptive Server is unavailable or does not exist"));
            ConfigConexao sqlite;
            sqlite.definir(QStringLiteral("DriverID"), QStringLiteral("SQLITE"));
            sqlite.definir(QStringLiteral("Database"), arquivoPdv);
            return abrirConexaoQt(sqlite, nome);
        };
        // Only the store connection is set here, as an SQLite file.
        OpcoesBanco opcoes;
        ConfigConexao loja;
        loja.definir(QStringLiteral("DriverID"), QStringLiteral("SQLITE"));
        loja.definir(QStringLiteral("Database"), pasta.filePath(QStringLiteral("loja.db")));
        opcoes.loja = loja;
        TfrmModulo modulo(opcoes, abridor);
        modulo.DataModuleCreate();
        const QStringList todas = t.ler();
        // One line per attempt, in order. A failure is a warning ending in ": falhou: " plus the
        // thrown message; the success is info ending in ": conectada". Each line names the attempt
        // number out of the chain's length, the driver, the server and the database.
        const QStringList pdv = com(todas, {QStringLiteral("vuvavir.conexao: Conexao_PDV, tentativa ")});
        QCOMPARE(pdv.size(), 3);
        QVERIFY(pdv[0].contains(QStringLiteral(" warning ")));
        QVERIFY(pdv[0].contains(QStringLiteral("tentativa 1 de 3 (MSSQL, servidor \"localhost\\REVAZID\", banco \"DATPDV\"")));
        QVERIFY(pdv[0].endsWith(QStringLiteral(": falhou: Adaptive Server is unavailable or does not exist")));
        QVERIFY(pdv[1].contains(QStringLiteral("tentativa 2 de 3 (MSSQL, servidor \"localhost\\SQLEXPRESS\"")));
        QVERIFY(pdv[2].contains(QStringLiteral(" info ")));
        QVERIFY(pdv[2].contains(QStringLiteral("tentativa 3 de 3 (FB, servidor \"localhost\"")));
        QVERIFY(pdv[2].endsWith(QStringLiteral(": conectada")));
        // The store connection has a one-entry chain, so its only line reads "tentativa 1 de 1".
        QCOMPARE(com(todas, {QStringLiteral("Conexao, tentativa 1 de 1 (SQLITE"), QStringLiteral("conectada")}).size(), 1);
        // Never the password.
        QVERIFY(com(todas, {QStringLiteral("quillnest")}).isEmpty());
    }

    void conexaoPerdidaERestabelecida()
    {
        // The MariaDB server ends this session (as a restarted server or a
        // dropped link does); the next statement finds it gone and opens
        // the connection again.
        CRIAR_BANCO_OU_PULAR(banco, Motor::MariaDB, BaseEsquema::Loja);
        RegistroTeste t;
        // The session id is read so that a second connection can end exactly this session on the
        // server.
        ConexaoBanco &conexao = banco->conexao();
        Consulta id(conexao, QStringLiteral("select connection_id() as id"));
        id.executar();
        QVERIFY(id.proxima());
        const qint64 sessao = id.valor(QStringLiteral("id")).toLongLong();
        {
            // A separate connection with the same configuration issues the kill. The inner scope
            // closes it before the first connection is used again.
            ConexaoBanco outra(QStringLiteral("outra_sessao"));
            outra.definirConfig(banco->config());
            Consulta(outra, QStringLiteral("kill %1").arg(sessao)).executar();
        }
        // The first statement after the kill must still succeed, once the connection has been
        // opened again.
        Consulta depois(conexao, QStringLiteral("select 1 as um"));
        depois.executar();
        QVERIFY(depois.proxima());
        const QStringList todas = t.ler();
        // Exactly one warning for the loss and one info for the return, and the loss comes first
        // in file order.
        const QStringList perdida = com(todas, {QStringLiteral(" warning vuvavir.conexao: "), QStringLiteral(" perdida (servidor \"")});
        const QStringList volta = com(todas, {QStringLiteral(" info vuvavir.conexao: "), QStringLiteral(" restabelecida (servidor \"")});
        QCOMPARE(perdida.size(), 1);
        QCOMPARE(volta.size(), 1);
        QVERIFY(todas.indexOf(perdida.first()) < todas.indexOf(volta.first()));
    }

    void conexaoPerdidaUmaVezAteVoltar()
    {
        // However many statements fail while it is gone, one line says so.
        RegistroTeste t;
        QTemporaryDir pasta;
        ConexaoBanco c(QStringLiteral("Conexao_7"));
        c.definirConfig(ConfigConexao()
                            .com(QStringLiteral("DriverID"), QStringLiteral("SQLITE"))
                            .com(QStringLiteral("Database"), pasta.filePath(QStringLiteral("x.db"))));
        // Each loss is marked while the connection is open. The second identical marking adds no
        // line; abrir() then logs the return, and a loss after that is logged again.
        c.abrir();
        c.marcarPerdida(QStringLiteral("Lost connection"));
        c.marcarPerdida(QStringLiteral("Lost connection"));
        c.abrir();
        c.marcarPerdida(QStringLiteral("de novo"));
        const QStringList todas = t.ler();
        // The SQLite configuration has no server, so the line shows servidor "" followed by the
        // database.
        QCOMPARE(com(todas, {QStringLiteral("Conexao perdida (servidor \"\", banco \""), QStringLiteral("Lost connection")}).size(), 1);
        QCOMPARE(com(todas, {QStringLiteral("Conexao restabelecida")}).size(), 1);
        QCOMPARE(com(todas, {QStringLiteral("Conexao perdida"), QStringLiteral("de novo")}).size(), 1);
    }

    // A ticket is stored as being sent, handed back with a failure reason and a next-attempt time,
    // then discarded. Each step the technician needs leaves its own line in vuvavir.pedidos.
    void pedidoNaoImpressoEDescartado()
    {
        RegistroTeste t;
        QTemporaryDir pasta;
        PedidosPendentes saida(pasta.path());
        PedidoPendente p;
        p.mesa = QStringLiteral("007");
        p.produto = QStringLiteral("PICANHA NA CHAPA");
        p.qtde = 2;
        p.descricaoImpressora = QStringLiteral("impressora da cozinha");
        QVERIFY(saida.guardarEnviando(p));
        // The next attempt is set 5 s ahead, which puts "próxima às" and a time in the line.
        saida.devolver(p.id, QStringLiteral("sem papel."), QDateTime::currentDateTimeUtc().addSecs(5));
        QVERIFY(saida.descartar(p.id));
        const QStringList todas = t.ler();
        // The reason's final period is dropped before "; próxima às": "sem papel." is logged as
        // "sem papel;".
        const QStringList falha = com(todas, {QStringLiteral(" warning vuvavir.pedidos: pedido ") + p.id,
                                              QStringLiteral("(mesa 007, 2 x PICANHA NA CHAPA) não impresso em impressora da cozinha, "
                                                             "tentativa 1: sem papel; próxima às ")});
        QCOMPARE(falha.size(), 1);
        QCOMPARE(com(todas, {QStringLiteral("vuvavir.pedidos: pedido ") + p.id, QStringLiteral("descartado")}).size(), 1);
    }

    // The real program, offscreen, to its first painted window.
    void programaRegistraOInicio()
    {
        QTemporaryDir pasta;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), pasta.filePath(QStringLiteral("estado")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), pasta.filePath(QStringLiteral("dados")));
        // VUVAVIR_REINICIO carries the reason for a restart, and the program must log it at
        // warning level in vuvavir.sessao.
        env.insert(QStringLiteral("VUVAVIR_REINICIO"), QStringLiteral("encerrado pelo sinal 9 (SIGKILL)"));
        env.remove(QStringLiteral("VUVAVIR_REGISTRO"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VUVAVIR_PROGRAMA), {QStringLiteral("--demo"), pasta.filePath(QStringLiteral("demo")),
                                                   QStringLiteral("--medir-inicio")});
        // With --medir-inicio the run must end by itself with code 0 within 30 s and print
        // primeira_pintura_ms on stdout.
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardOutput().contains("primeira_pintura_ms"));
        const QStringList todas = linhas(pasta.filePath(QStringLiteral("estado/vuvavir/vuvavir.log")));
        QCOMPARE(com(todas, {QStringLiteral(" info vuvavir.inicio: Vuvavir " VUVAVIR_VERSAO " iniciado")}).size(), 1);
        QCOMPARE(com(todas, {QStringLiteral(" warning vuvavir.sessao: iniciado de novo pela sessão de quiosque: encerrado pelo sinal 9")})
                     .size(),
                 1);
        QCOMPARE(com(todas, {QStringLiteral("Conexao_PDV, tentativa 1 de 1 (SQLITE"), QStringLiteral("conectada")}).size(), 1);
        QCOMPARE(com(todas, {QStringLiteral("Conexao, tentativa 1 de 1 (SQLITE"), QStringLiteral("conectada")}).size(), 1);
        // Every line the real program wrote, from any category, must match the line shape.
        for (const QString &l : todas)
            QVERIFY2(kFormato.match(l).hasMatch(), qPrintable(l));
    }

    void pastaDoRegistroSemEscrita()
    {
        // The state folder is a file: nothing can be created under it (as
        // on a read-only or full disk, also for root). The terminal starts,
        // paints and ends normally; stderr says so once.
        QTemporaryDir pasta;
        // An empty plain file named "estado" occupies the place of the state folder. Nothing under
        // it can ever be created.
        QFile bloqueio(pasta.filePath(QStringLiteral("estado")));
        QVERIFY(bloqueio.open(QIODevice::WriteOnly));
        bloqueio.close();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // XDG_STATE_HOME points at that file, so the log path below it cannot be created.
        env.insert(QStringLiteral("XDG_STATE_HOME"), bloqueio.fileName());
        env.insert(QStringLiteral("XDG_DATA_HOME"), pasta.filePath(QStringLiteral("dados")));
        env.remove(QStringLiteral("VUVAVIR_REGISTRO"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VUVAVIR_PROGRAMA), {QStringLiteral("--demo"), pasta.filePath(QStringLiteral("demo")),
                                                   QStringLiteral("--medir-inicio")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardOutput().contains("primeira_pintura_ms"));
        const QString erro = QString::fromLocal8Bit(p.readAllStandardError());
        // Exactly one notice on stderr, however many lines the run tried to log. It names the full
        // path the log would have had.
        QCOMPARE(erro.count(QStringLiteral("não pode ser gravado")), 1);
        QVERIFY(erro.contains(bloqueio.fileName() + QStringLiteral("/vuvavir/vuvavir.log")));
    }

    void arquivoSemEscritaNaoPrendeQuemRegistra()
    {
        // In-process: lines to a log that cannot be written are dropped at
        // once, and qWarning callers never wait.
        QTemporaryDir pasta;
        QFile bloqueio(pasta.filePath(QStringLiteral("arquivo")));
        QVERIFY(bloqueio.open(QIODevice::WriteOnly));
        bloqueio.close();
        // The log's folder would sit under a regular file, so opening the log always fails.
        ArquivoRegistro r(bloqueio.fileName() + QStringLiteral("/vuvavir.log"));
        for (int i = 0; i < 1000; ++i)
            r.escrever(QStringLiteral("linha\n"));
        // With 1000 lines queued against a file that cannot be opened, esvaziar must still return
        // true within its 5000 limit, and no file may appear.
        QVERIFY(r.esvaziar(5000));
        QVERIFY(r.arquivosExistentes().isEmpty());
    }
};

QTEST_MAIN(TstRegistro)
#include "tst_registro.moc"
