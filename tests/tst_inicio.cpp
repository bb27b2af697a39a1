// Start-up sequence, its failure paths, the close confirmation and the
// window conventions, driven on the real main window offscreen.
#include "apoio/janela_teste.h"
#include "balanca.h"
#include "convencoes.h"
#include "edit_numerico.h"
#include "modulo.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using Mensagens::Registro;

class TstInicio : public QObject
{
    Q_OBJECT

private slots:
    // Installs the window conventions once for the whole run. The Enter handling checked in
    // enterPressionaBotaoComFoco comes from them: plain QPushButtons with autoDefault off do not
    // click on Return by themselves.
    void initTestCase() { ConvencoesJanela::instalar(); }

    void inicioCompleto()
    {
        // Each slot builds its own JanelaTeste, so databases, window and message log from one test
        // never reach the next.
        JanelaTeste t;
        QString motivo;
        QVERIFY2(t.criarBancos(Motor::SQLite, &motivo), qPrintable(motivo));
        // A row is put in r000003 before the window opens. The count of 0 checked later shows that
        // start-up empties this table.
        t.loja->exec(QStringLiteral("insert into r000003 (codigo) values (1)"));
        TfrmPrincipal &j = t.abrir(t.ambiente());

        // A complete start shows no message at all.
        QVERIFY(Mensagens::Teste::registro().isEmpty());
        QCOMPARE(j.windowTitle(), QStringLiteral("Store Quendra 8.5.1 - Vuvavir"));
        // The label ends with the store connection's database name, taken from t.loja so the check
        // follows whatever database criarBancos made.
        QCOMPARE(j.lbTitulo->text(), QStringLiteral("Doredud Vuvavirs - Versão 1.0   Servidor:  : ") + t.loja->database());
        QCOMPARE(t.loja->valor(QStringLiteral("select count(*) from r000003")).toInt(), 0);
        // The 10000 ms refresh timer is started only when the whole sequence completes; the
        // failure tests below check that it stays off.
        QVERIFY(j.timer_mesa_aberta.isActive());
        QCOMPARE(j.timer_mesa_aberta.interval(), 10000);
        QCOMPARE(j.lb_mesa->text(), QStringLiteral("---"));
        QCOMPARE(j.lb_funci->text(), QStringLiteral(".."));
        // terminou counts calls to the environment's terminar hook; 0 means the program was never
        // asked to end.
        QCOMPARE(t.terminou, 0);
    }

    void lojaInalcancavelEncerraSemConfirmar()
    {
        JanelaTeste t;
        QString motivo;
        QVERIFY2(t.criarBancos(Motor::SQLite, &motivo), qPrintable(motivo));
        // Points the store connection at port 1 on the loopback address, where nothing listens, so
        // opening the store fails.
        t.pdv->exec(QStringLiteral("update parametros set BANCO_HOST = '127.0.0.1:1', BANCO_CAMINHO_BASE = 'loja'"));
        TfrmPrincipal &j = t.abrir(t.ambiente(false));

        const QList<Registro> msgs = Mensagens::Teste::registro();
        // Exactly two messages: the driver's own error first, then the connection message.
        QCOMPARE(msgs.size(), 2);
        // The driver's text first, in the standard error box...
        QCOMPARE(msgs[0].titulo, Mensagens::kTituloAplicacao);
        QCOMPARE(msgs[0].icone, QMessageBox::Critical);
        // Only non-empty is checked, because the text is the driver's and not the program's.
        QVERIFY(!msgs[0].texto.isEmpty());
        // ...then the connection message, and the end.
        QCOMPARE(msgs[1].titulo, QStringLiteral("Erro"));
        QCOMPARE(msgs[1].icone, QMessageBox::Critical);
        // The path is built as host, " : ", base, which here are the two values set in parametros
        // above.
        QCOMPARE(msgs[1].texto, QStringLiteral("Não foi possível conectar ao banco de dados!\nCaminho: 127.0.0.1:1 : loja\n O sistema será finalizado!"));
        QCOMPARE(t.terminou, 1);
        QVERIFY(!j.timer_mesa_aberta.isActive());
        // The title is left at its design-time text, because the sequence stopped before building
        // it.
        QCOMPARE(j.lbTitulo->text(), TfrmPrincipal::kTituloDesenho);

        QVERIFY(j.close()); // no confirmation on the way out
        // The count stays at 2: closing added no question.
        QCOMPARE(Mensagens::Teste::registro().size(), 2);
    }

    void semPdvCaminhoVazio()
    {
        // No SQL Server and no Firebird file here: the real point-of-sale
        // chain fails and the main connection keeps no server or database.
        JanelaTeste t;
        // Built by hand instead of with t.ambiente(): only files in the temporary folder and no
        // database settings, so the real point-of-sale chain runs and fails.
        AmbientePrincipal a;
        a.terminar = [&t] { ++t.terminou; };
        a.arquivoCfg = t.pasta.filePath(QStringLiteral("cfg.ini"));
        a.pastaDiario = t.pasta.filePath(QStringLiteral("lancamentos_guardados"));
        a.arquivoCopia = t.pasta.filePath(QStringLiteral("catalogo.db"));
        t.abrir(a);
        const QList<Registro> msgs = Mensagens::Teste::registro();
        QCOMPARE(msgs.size(), 2);
        // With an empty host and base, the path reads "Caminho:  : ".
        QCOMPARE(msgs[1].texto, QStringLiteral("Não foi possível conectar ao banco de dados!\nCaminho:  : \n O sistema será finalizado!"));
        QCOMPARE(t.terminou, 1);
    }

    void balanca_data()
    {
        QTest::addColumn<QByteArray>("cfg");
        QTest::addColumn<int>("modelo");
        QTest::addColumn<QString>("porta");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QStringList>("mensagem"); // pieces the message must name; empty: no message
        // No cfg.ini at all: the defaults are model 0, COM1, 9600 and timeout 0.
        QTest::newRow("sem arquivo") << QByteArray() << 0 << QStringLiteral("COM1") << 9600 << 0 << QStringList();
        // With Modelo=0 the bad Timeout=xx raises no message and the timeout stays 0, so the other
        // keys are not read for model 0.
        QTest::newRow("modelo 0") << QByteArray("[Balanca]\nModelo=0\nTimeout=xx\n") << 0 << QStringLiteral("COM1") << 9600 << 0 << QStringList();
        // Section and key names in any case are accepted here, and every value is taken from the
        // file.
        QTest::newRow("completa") << QByteArray("[balanca]\nMODELO=2\nporta=/dev/ttyUSB0\nBaudRate=4800\ntimeout=1500\n")
                                  << 2 << QStringLiteral("/dev/ttyUSB0") << 4800 << 1500 << QStringList();
        // Model 2 without a Timeout key gets 2000, where model 0 gets 0.
        QTest::newRow("sem Timeout usa o padrão") << QByteArray("[Balanca]\nModelo=2\n") << 2 << QStringLiteral("COM1") << 9600 << 2000 << QStringList();
        QTest::newRow("Modelo inválido") << QByteArray("[Balanca]\nModelo=Toledo\n") << 0 << QStringLiteral("COM1") << 9600 << 0
                                         << QStringList{QStringLiteral("cfg.ini"), QStringLiteral("\"Modelo\""), QStringLiteral("\"Toledo\"")};
        // One bad value sends the whole section back to the defaults: the valid Modelo=2 and
        // Porta=COM3 are dropped too.
        QTest::newRow("Timeout inválido") << QByteArray("[Balanca]\nModelo=2\nPorta=COM3\nTimeout=2s\n") << 0 << QStringLiteral("COM1") << 9600 << 0
                                          << QStringList{QStringLiteral("cfg.ini"), QStringLiteral("\"Timeout\""), QStringLiteral("\"2s\"")};
    }
    void balanca()
    {
        QFETCH(QByteArray, cfg);
        QFETCH(int, modelo);
        QFETCH(QString, porta);
        QFETCH(int, baud);
        QFETCH(int, timeout);
        QFETCH(QStringList, mensagem);
        JanelaTeste t;
        QString motivo;
        QVERIFY2(t.criarBancos(Motor::SQLite, &motivo), qPrintable(motivo));
        // An empty cfg means no file is written at all, which is the "sem arquivo" row.
        if (!cfg.isEmpty())
            t.escreverCfg(cfg);
        TfrmPrincipal &j = t.abrir(t.ambiente());

        const Balanca &b = j.frmModulo()->balanca();
        QCOMPARE(b.modelo(), modelo);
        QCOMPARE(b.porta(), porta);
        QCOMPARE(b.baud(), baud);
        QCOMPARE(j.valores().timeout_balanca, timeout);
        const QList<Registro> msgs = Mensagens::Teste::registro();
        // A bad setting gives exactly one message; good or missing settings give none.
        QCOMPARE(msgs.size(), mensagem.isEmpty() ? 0 : 1);
        for (const QString &parte : mensagem)
            QVERIFY2(msgs[0].texto.contains(parte), qPrintable(msgs[0].texto));
        // A bad setting never stops the start-up.
        QVERIFY(j.lbTitulo->text().contains(QStringLiteral("Servidor:")));
        QVERIFY(j.timer_mesa_aberta.isActive());
    }

    void falhaDepoisDoTituloParaASequencia()
    {
        // Without r000003 the sequence stops at the emptying step: the title
        // was already built, the refresh is not started.
        JanelaTeste t;
        QString motivo;
        QVERIFY2(t.criarBancos(Motor::SQLite, &motivo), qPrintable(motivo));
        // Dropping the table makes the emptying step fail after the title has been built.
        t.loja->exec(QStringLiteral("drop table r000003"));
        TfrmPrincipal &j = t.abrir(t.ambiente());
        const QList<Registro> msgs = Mensagens::Teste::registro();
        // One message only, titled with the application title and naming the table.
        QCOMPARE(msgs.size(), 1);
        QCOMPARE(msgs[0].titulo, Mensagens::kTituloAplicacao);
        QVERIFY2(msgs[0].texto.contains(QStringLiteral("r000003")), qPrintable(msgs[0].texto));
        QVERIFY(j.lbTitulo->text().contains(QStringLiteral("Servidor:")));
        QVERIFY(!j.timer_mesa_aberta.isActive());
        // This failure does not end the program, unlike a failed connection.
        QCOMPARE(t.terminou, 0);
    }

    void confirmacaoDeEncerramento()
    {
        JanelaTeste t;
        QString motivo;
        QVERIFY2(t.criarBancos(Motor::SQLite, &motivo), qPrintable(motivo));
        TfrmPrincipal &j = t.abrir(t.ambiente());
        j.activateWindow();
        // Offscreen, key events reach the window only once it is active, so this waits for
        // activation.
        QVERIFY(QTest::qWaitForWindowActive(&j));

        // Queues the answer the next message box gets, so no real box blocks the test.
        Mensagens::Teste::responder(QMessageBox::No);
        // F11 asks to close, through the same confirmation as the button below.
        QTest::keyClick(&j, Qt::Key_F11);
        QCOMPARE(Mensagens::Teste::registro().size(), 1);
        const Registro pergunta = Mensagens::Teste::registro().constFirst();
        QCOMPARE(pergunta.titulo, QStringLiteral("Aviso"));
        QCOMPARE(pergunta.texto, QStringLiteral("Confirma o encerramento do sistema?"));
        QCOMPARE(pergunta.icone, QMessageBox::Warning);
        QCOMPARE(pergunta.botoes, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(j.isVisible());
        QVERIFY(j.frmModulo());
        // Answering No keeps the window, its module and the module's open connection.
        QVERIFY(j.frmModulo()->Conexao().aberta());

        Mensagens::Teste::responder(QMessageBox::Yes);
        // AdvMetroButton2 leads to the same question; answering Yes hides the window and releases
        // the module.
        QTest::mouseClick(j.AdvMetroButton2, Qt::LeftButton);
        QCOMPARE(Mensagens::Teste::registro().size(), 2);
        QVERIFY(!j.isVisible());
        QVERIFY(!j.frmModulo());
    }

    void enterPressionaBotaoComFoco()
    {
        QDialog d;
        auto *a = new QPushButton(QStringLiteral("A"), &d);
        auto *b = new QPushButton(QStringLiteral("B"), &d);
        // Moves B below A so the two buttons do not overlap.
        b->move(0, 40);
        // autoDefault is off on both, so no click can come from the dialog's default-button
        // handling, only from the focused-button convention.
        a->setAutoDefault(false);
        b->setAutoDefault(false);
        int cliquesB = 0;
        connect(b, &QPushButton::clicked, &d, [&] { ++cliquesB; });
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        b->setFocus();
        QTest::keyClick(b, Qt::Key_Return);
        QTest::keyClick(b, Qt::Key_Enter);
        QTest::keyClick(b, Qt::Key_Enter, Qt::KeypadModifier); // the numeric keypad's Enter
        // Return, Enter and the keypad's Enter each click once: 3.
        QCOMPARE(cliquesB, 3);
        QTest::keyClick(b, Qt::Key_Return, Qt::ControlModifier); // not with other modifiers
        QCOMPARE(cliquesB, 3);
    }

    void sigtermEncerraComoFechar()
    {
        // A station shut down: the program ends cleanly (tickets on their
        // way get their few seconds), not killed by the signal.
        QTemporaryDir pasta;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        // Runs the built program with --demo and the temporary folder, offscreen so it needs no
        // display.
        p.start(QStringLiteral(VUVAVIR_PROGRAMA), {QStringLiteral("--demo"), pasta.path()});
        QVERIFY(p.waitForStarted());
        // Up once the demo store exists and the window has connected.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pasta.filePath(QStringLiteral("loja.db"))), 10000);
        QTest::qWait(500);
        // On Unix, terminate() sends SIGTERM.
        p.terminate();
        QVERIFY(p.waitForFinished(10000));
        // NormalExit means the program returned by itself; a process killed by the signal would be
        // reported as CrashExit.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 128 + 15); // as a shell reports SIGTERM: the kiosk session starts it again
    }

    void escalaProporcional_data()
    {
        QTest::addColumn<QSize>("tamanho");
        QTest::newRow("1920x1080") << QSize(1920, 1080);
        QTest::newRow("1024x768") << QSize(1024, 768);
        // At the design size both factors are 1.
        QTest::newRow("desenho") << QSize(1391, 894);
    }
    void escalaProporcional()
    {
        QFETCH(QSize, tamanho);
        JanelaTeste t;
        QString motivo;
        QVERIFY2(t.criarBancos(Motor::SQLite, &motivo), qPrintable(motivo));
        TfrmPrincipal &j = t.abrir(t.ambiente());
        const int fonteDesenho = 40; // ed_total_vuvavir at design size
        j.resize(tamanho);
        // Example: for 1920x1080, sx = 1920/1391 ≈ 1.380 and sy = 1080/894 ≈ 1.208, so the panel's
        // x is expected near 1077 × 1.380 ≈ 1486.6.
        const double sx = tamanho.width() / 1391.0, sy = tamanho.height() / 894.0;
        const QRect g = j.ed_total_vuvavir->parentWidget()->geometry();
        // Position is allowed 1 px of rounding; size, which adds two rounded edges, is allowed 2
        // px.
        QVERIFY(qAbs(g.x() - 1077 * sx) <= 1 && qAbs(g.y() - 614 * sy) <= 1);
        QVERIFY(qAbs(g.width() - 315 * sx) <= 2 && qAbs(g.height() - 230 * sy) <= 2);
        // The font follows the smaller factor, so text fits both ways: for 1920x1080, 40 × 1.208 ≈
        // 48.3 px; for 1024x768, 40 × 0.736 ≈ 29.4 px.
        QVERIFY(qAbs(j.ed_total_vuvavir->font().pixelSize() - fonteDesenho * std::min(sx, sy)) <= 1);
    }
};

QTEST_MAIN(TstInicio)
#include "tst_inicio.moc"
