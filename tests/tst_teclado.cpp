// The on-screen keyboard: what each key delivers to the focused widget, that
// the widget's own key handling applies, and that keys never steal focus.
#include "teclado.h"

#include <QDialog>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Records the key events a widget receives.
class Gravador : public QObject
{
public:
    // One received key event, holding its type, key code, text and modifiers, to be compared with
    // what a physical keyboard sends.
    struct Evento
    {
        QEvent::Type tipo;
        int tecla;
        QString texto;
        Qt::KeyboardModifiers modificadores;
    };
    // Kept in order of arrival, so a press can be told apart from the release that follows it.
    QList<Evento> eventos;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Only key presses and releases are recorded; every other event passes through unrecorded.
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            const auto *k = static_cast<QKeyEvent *>(e);
            eventos.append({e->type(), k->key(), k->text(), k->modifiers()});
        }
        // Returning false lets the event go on to the watched widget, so the field still types
        // while it is being recorded.
        return false;
    }
};

// A window with two fields above a keyboard.
struct Tela
{
    // Declared before the fields so that it exists when their initialisers pass it as parent; it
    // then owns and deletes them.
    QDialog janela;
    QLineEdit *campo = new QLineEdit(&janela);
    QLineEdit *outro = new QLineEdit(&janela);
    TecladoToque *teclado;

    // Stacks both fields above the keyboard; the numeric layout gets a narrow window and the full
    // one a wide window.
    explicit Tela(TecladoToque::Layout layout) : teclado(new TecladoToque(layout, &janela))
    {
        auto *l = new QVBoxLayout(&janela);
        l->addWidget(campo);
        l->addWidget(outro);
        l->addWidget(teclado);
        janela.resize(layout == TecladoToque::Layout::Numerico ? QSize(300, 400) : QSize(820, 420));
    }

    // True only when the window became active and the focus is in campo, the field each test types
    // into.
    bool abrir()
    {
        janela.show();
        janela.activateWindow();
        if (!QTest::qWaitForWindowActive(&janela))
            return false;
        campo->setFocus();
        return QApplication::focusWidget() == campo;
    }

    // Touches the key showing legenda and lets the posted events arrive.
    bool tocar(const QString &legenda)
    {
        // Null when no key shows that legend, for example a lowercase legend while the keyboard is
        // in capitals.
        TeclaToque *t = teclado->tecla(legenda);
        if (!t)
            return false;
        QTest::mouseClick(t, Qt::LeftButton);
        // Key events from a touch are posted; delivering them here lets the caller check the field
        // right away.
        QCoreApplication::sendPostedEvents();
        return true;
    }
};

// Legends separated by spaces.
QStringList teclas(const char16_t *legendas)
{
    // Splits on single spaces, so a legend can't contain one; the space key is named Espaço
    // instead.
    return QString::fromUtf16(legendas).split(QLatin1Char(' '));
}

} // namespace

using Layout = TecladoToque::Layout;
// Registers the layout enum so that data rows can carry it and QFETCH can read it back.
Q_DECLARE_METATYPE(Layout)

class TstTeclado : public QObject
{
    Q_OBJECT

private slots:
    void digitacao_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<QStringList>("teclas");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("numérico: dígitos") << Layout::Numerico << teclas(u"1 2 3 0") << QStringLiteral("1230");
        // Trace: 9 and 8 are typed, then ← removes the 8, leaving 9.
        QTest::newRow("numérico: apagar") << Layout::Numerico << teclas(u"9 8 ←") << QStringLiteral("9");
        // ← on an empty field does nothing, then 5 is typed.
        QTest::newRow("numérico: apagar no vazio") << Layout::Numerico << teclas(u"← 5") << QStringLiteral("5");
        // Limpar wipes 456, so only the 7 typed after it remains.
        QTest::newRow("numérico: limpar tudo") << Layout::Numerico << teclas(u"4 5 6 Limpar 7") << QStringLiteral("7");
        // The full layout starts in capitals, so the accented capitals type exactly as their
        // legends show.
        QTest::newRow("completo: letras do português")
            << Layout::Completo << teclas(u"Ç Á É Í Ó Ú Ã Õ Â Ê Ô À") << QStringLiteral("ÇÁÉÍÓÚÃÕÂÊÔÀ");
        QTest::newRow("completo: espaço e pontuação")
            << Layout::Completo << teclas(u"P Ã O Espaço D ' Á , . - / %")
            << QStringLiteral("PÃO D'Á,.-/%");
        // ⇧ switches to lowercase, the digit is unaffected, and a second ⇧ brings capitals back
        // for B.
        QTest::newRow("completo: minúsculas e de volta")
            << Layout::Completo << teclas(u"⇧ a ç ã 1 ⇧ B") << QStringLiteral("açã1B");
        QTest::newRow("completo: limpar") << Layout::Completo << teclas(u"Q W Limpar E") << QStringLiteral("E");
    }
    void digitacao()
    {
        QFETCH(Layout, layout);
        QFETCH(QStringList, teclas);
        QFETCH(QString, esperado);
        Tela t(layout);
        QVERIFY(t.abrir());
        for (const QString &legenda : teclas)
            QVERIFY2(t.tocar(legenda), qPrintable(legenda));
        QCOMPARE(t.campo->text(), esperado);
        // The second field must stay empty, because keys reach the focused widget only.
        QCOMPARE(t.outro->text(), QString());
        // Keys never take the focus from the field.
        QCOMPARE(QApplication::focusWidget(), t.campo);
    }

    void eventosDeTecla_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<QString>("legenda");
        QTest::addColumn<int>("tecla");
        QTest::addColumn<QString>("texto");
        QTest::newRow("dígito") << Layout::Numerico << QStringLiteral("7") << int(Qt::Key_7) << QStringLiteral("7");
        // OK and Enter both arrive as Return with a carriage-return text, as from a physical
        // keyboard; the backspace key carries no text.
        QTest::newRow("OK") << Layout::Numerico << QStringLiteral("OK") << int(Qt::Key_Return) << QStringLiteral("\r");
        QTest::newRow("apagar") << Layout::Numerico << QStringLiteral("←") << int(Qt::Key_Backspace) << QString();
        QTest::newRow("Enter") << Layout::Completo << QStringLiteral("Enter") << int(Qt::Key_Return) << QStringLiteral("\r");
        QTest::newRow("Ç") << Layout::Completo << QStringLiteral("Ç") << int(Qt::Key_Ccedilla) << QStringLiteral("Ç");
        QTest::newRow("Ã") << Layout::Completo << QStringLiteral("Ã") << int(Qt::Key_Atilde) << QStringLiteral("Ã");
        QTest::newRow("letra") << Layout::Completo << QStringLiteral("M") << int(Qt::Key_M) << QStringLiteral("M");
        QTest::newRow("espaço") << Layout::Completo << QStringLiteral("Espaço") << int(Qt::Key_Space) << QStringLiteral(" ");
        QTest::newRow("apóstrofo") << Layout::Completo << QStringLiteral("'") << int(Qt::Key_Apostrophe) << QStringLiteral("'");
    }
    void eventosDeTecla()
    {
        // Each key is one press and one release with the key code and text
        // of a physical keyboard, delivered to the focused widget itself.
        QFETCH(Layout, layout);
        QFETCH(QString, legenda);
        QFETCH(int, tecla);
        QFETCH(QString, texto);
        Tela t(layout);
        QVERIFY(t.abrir());
        Gravador g;
        // The filter sits on campo itself, so it sees only what actually reaches the field.
        t.campo->installEventFilter(&g);
        QVERIFY(t.tocar(legenda));
        // Exactly two events: one press followed by one release, with no repeats.
        QCOMPARE(g.eventos.size(), 2);
        QCOMPARE(g.eventos[0].tipo, QEvent::KeyPress);
        QCOMPARE(g.eventos[1].tipo, QEvent::KeyRelease);
        for (const Gravador::Evento &e : std::as_const(g.eventos)) {
            QCOMPARE(e.tecla, tecla);
            QCOMPARE(e.texto, texto);
            QCOMPARE(e.modificadores, Qt::NoModifier);
        }
    }

    void teclasSemFoco_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::newRow("numérico") << Layout::Numerico;
        QTest::newRow("completo") << Layout::Completo;
    }
    void teclasSemFoco()
    {
        QFETCH(Layout, layout);
        Tela t(layout);
        // Guards against an empty key list, which would let the loop below pass without checking
        // anything.
        QVERIFY(!t.teclado->teclas().isEmpty());
        for (const TeclaToque *k : t.teclado->teclas()) {
            QCOMPARE(k->focusPolicy(), Qt::NoFocus);
            // Else a key would become the dialog's default button and be
            // pressed by an Enter the field leaves alone.
            QVERIFY(!k->autoDefault());
        }
        // The keyboard container must refuse focus as well as each of its keys.
        QCOMPARE(t.teclado->focusPolicy(), Qt::NoFocus);
    }

    // Keys go wherever the focus is at the moment of the touch: A and C to campo, B to outro.
    void segueOCampoComFoco()
    {
        Tela t(Layout::Completo);
        QVERIFY(t.abrir());
        QVERIFY(t.tocar(QStringLiteral("A")));
        t.outro->setFocus();
        QVERIFY(t.tocar(QStringLiteral("B")));
        t.campo->setFocus();
        QVERIFY(t.tocar(QStringLiteral("C")));
        QCOMPARE(t.campo->text(), QStringLiteral("AC"));
        QCOMPARE(t.outro->text(), QStringLiteral("B"));
    }

    void tratamentoDoProprioCampo()
    {
        // Enter reaches the field's Enter handling; its validator and length
        // limit refuse what they refuse from a physical keyboard.
        Tela t(Layout::Completo);
        // A validator accepting 0 to 999 and a three-character limit, so that touched keys face
        // the same rules as physical typing.
        t.campo->setValidator(new QIntValidator(0, 999, t.campo));
        t.campo->setMaxLength(3);
        QVERIFY(t.abrir());
        int enters = 0;
        QObject::connect(t.campo, &QLineEdit::returnPressed, t.campo, [&] { ++enters; });
        // Trace: A and Ç are refused by the validator, 1, 2 and 3 go in, and 4 is refused by the
        // length limit, leaving 123.
        for (const char *legenda : {"A", "1", "2", "Ç", "3", "4"})
            QVERIFY(t.tocar(QString::fromUtf8(legenda)));
        QCOMPARE(t.campo->text(), QStringLiteral("123"));
        // 123 is acceptable to the validator, so the field emits returnPressed, counted exactly
        // once.
        QVERIFY(t.tocar(QStringLiteral("Enter")));
        QCOMPARE(enters, 1);
    }

    void enterFisicoNaoAcionaTecla()
    {
        // A field that ignores Enter passes it to the dialog; no key may
        // answer it as the default button.
        Tela t(Layout::Numerico);
        QVERIFY(t.abrir());
        // A physical Return in the empty numeric field; sendPostedEvents then flushes anything it
        // set off.
        QTest::keyClick(t.campo, Qt::Key_Return);
        QCoreApplication::sendPostedEvents();
        // Empty text shows no key typed in answer, and the visible window shows the dialog was not
        // closed.
        QCOMPARE(t.campo->text(), QString());
        QVERIFY(t.janela.isVisible());
    }

    void maiusculasTrocamLegendas()
    {
        // Built without a window, since legends can be checked without showing it; the full layout
        // starts in capitals.
        TecladoToque t(Layout::Completo);
        QVERIFY(t.maiusculas());
        QVERIFY(t.tecla(QStringLiteral("Ç")));
        t.setMaiusculas(false);
        // The legend lookup follows the current case, so the capital legend is gone once lowercase
        // is set.
        QVERIFY(!t.tecla(QStringLiteral("Ç")));
        QCOMPARE(t.tecla(QStringLiteral("ç"))->texto(), QStringLiteral("ç"));
        // Digits and signs have no case.
        QCOMPARE(t.tecla(QStringLiteral("1"))->texto(), QStringLiteral("1"));
        QCOMPARE(t.tecla(QStringLiteral(","))->texto(), QStringLiteral(","));
    }
};

// QTEST_MAIN builds the QApplication that the widgets need.
QTEST_MAIN(TstTeclado)
#include "tst_teclado.moc"
