// The destination dialog of a transfer, offscreen: what Enter, the keypad,
// Esc and the close button leave in the shared values.
#include "convencoes.h"
#include "teclado.h"
#include "transf_mesa.h"
#include "valores_compartilhados.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

class TstTransfMesa : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test slot, so every dialog below is built under the same installed
    // window conventions.
    void initTestCase() { ConvencoesJanela::instalar(); }

    void destino_data()
    {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<int>("tecla"); // 0: the keypad's OK
        QTest::addColumn<bool>("confirmado");
        QTest::addColumn<QString>("destino");
        QTest::newRow("Enter") << "12" << int(Qt::Key_Return) << true << "12";
        // Compared as text: the dialog keeps what was typed rather than a parsed number, so "007"
        // is not turned into "7".
        QTest::newRow("zeros à esquerda guardados como digitados") << "007" << int(Qt::Key_Return) << true << "007";
        QTest::newRow("Enter do teclado numérico") << "118" << int(Qt::Key_Enter) << true << "118";
        QTest::newRow("OK do teclado na tela") << "21" << 0 << true << "21";
        // Rows with confirmado false expect "antes", the value set before the dialog opens, so
        // they prove that a refused or cancelled entry writes nothing to mesa_destino.
        QTest::newRow("zero fica aberto") << "000" << int(Qt::Key_Return) << false << "antes";
        QTest::newRow("vazio fica aberto") << "" << int(Qt::Key_Return) << false << "antes";
        QTest::newRow("letras não entram") << "ab" << int(Qt::Key_Return) << false << "antes";
        QTest::newRow("Esc fecha") << "12" << int(Qt::Key_Escape) << false << "antes";
    }
    void destino()
    {
        QFETCH(QString, digitado);
        QFETCH(int, tecla);
        QFETCH(bool, confirmado);
        QFETCH(QString, destino);
        ValoresCompartilhados v;
        // A non-numeric value no valid entry can produce, so an untouched mesa_destino is told
        // apart from any typed destination.
        v.mesa_destino = QStringLiteral("antes");
        TfrmTransf_Mesa d(v);
        d.show();
        d.activateWindow();
        // The focus comparison below only holds once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(d.windowTitle(), QStringLiteral("Transferência de Produtos para outra Mesa / Vuvavir"));
        QCOMPARE(d.lbTitulo()->text(), QStringLiteral("Transferência de Produtos"));
        QCOMPARE(d.pnTitulo->text(), QStringLiteral("Número da Mesa/Vuvavir"));
        QCOMPARE(d.size(), QSize(439, 265));
        QCOMPARE(QApplication::focusWidget(), d.EDIT1);
        // With tecla 0 each character is clicked on the on-screen keypad and then OK; otherwise
        // the text is typed into EDIT1 and the row's key pressed there.
        if (tecla == 0) {
            for (const QChar c : digitado)
                QTest::mouseClick(d.teclado->tecla(QString(c)), Qt::LeftButton);
            QTest::mouseClick(d.teclado->tecla(QStringLiteral("OK")), Qt::LeftButton);
            QTRY_VERIFY(!d.isVisible()); // the keypad posts its keys
        } else {
            QTest::keyClicks(d.EDIT1, digitado);
            // Key_Enter is sent with KeypadModifier, as the numeric keypad's Enter reaches Qt.
            QTest::keyClick(d.EDIT1, Qt::Key(tecla), tecla == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        }
        QCOMPARE(v.confirmado, confirmado);
        QCOMPARE(v.mesa_destino, destino);
        // Example: "000" with Return gives confirmado false and tecla not Esc, so fechou is false
        // and the dialog must still be visible.
        const bool fechou = confirmado || tecla == Qt::Key_Escape;
        QCOMPARE(d.isVisible(), !fechou);
        if (fechou)
            QCOMPARE(d.result(), int(confirmado ? QDialog::Accepted : QDialog::Rejected));
    }

    void botaoFechar()
    {
        ValoresCompartilhados v;
        TfrmTransf_Mesa d(v);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTest::keyClicks(d.EDIT1, QStringLiteral("12"));
        QTest::mouseClick(d.botaoTitulo(), Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QVERIFY(!v.confirmado);
        // v was not seeded here, so empty means the close button wrote nothing.
        QVERIFY(v.mesa_destino.isEmpty());
    }
};

QTEST_MAIN(TstTransfMesa)
#include "tst_consumo_destino.moc"
