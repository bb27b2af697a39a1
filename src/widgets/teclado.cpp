/*
 * Builds the two on-screen keyboards from TeclaToque buttons. Every key made by criar joins
 * m_teclas and is wired to pressionada, which toggles case for the shift key, turns "Limpar" into
 * Ctrl+A followed by Backspace, and otherwise hands the key's code and text to enviar. enviar
 * posts a press and a release to the current focus widget. Letter keys are also kept in m_letras,
 * so setMaiusculas can rewrite both their caption and the text they type. Each key paints its own
 * face and shrinks its caption until it fits.
 */
#include "teclado.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

const QString kApagar = QStringLiteral("←");
const QString kLimpar = QStringLiteral("Limpar");
const QString kShift = QStringLiteral("⇧");

} // namespace

TeclaToque::TeclaToque(const QString &legenda, int tecla, const QString &texto, QWidget *parent)
    : QPushButton(legenda, parent), m_tecla(tecla), m_texto(texto)
{
    // A focusable key would take the focus when clicked, and enviar would then post the key to the
    // key itself.
    setFocusPolicy(Qt::NoFocus);
    // In a dialog a push button would otherwise become the default button
    // and swallow the Enter the focused field did not take.
    setAutoDefault(false);
    setMinimumSize(40, 40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TeclaToque::setDestaque(bool destaque)
{
    m_destaque = destaque;
    update();
}

void TeclaToque::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 1.5 so the 1-pixel outline and the rounded corners stay inside the widget under
    // antialiasing.
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // Checked counts as pressed, so the shift key stays lit while upper case is on.
    const bool baixo = isDown() || isChecked();
    QColor base = m_destaque ? QColor(0x13, 0x6f, 0x96) : QColor(0x33, 0x38, 0x3d);
    if (baixo)
        base = m_destaque ? QColor(0x0b, 0x4f, 0x6c) : QColor(0x13, 0x6f, 0x96);
    if (!isEnabled())
        base = QColor(0x70, 0x74, 0x78);

    // The same split gloss as BotaoGlow, on a darker face.
    QPainterPath forma;
    forma.addRoundedRect(r, 7, 7);
    // The stops at 0.49 and 0.5 give a hard step halfway down: the upper half is lightened, and
    // the lower half runs from base to darker.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, base.lighter(175));
    g.setColorAt(0.49, base.lighter(125));
    g.setColorAt(0.5, base);
    g.setColorAt(1.0, base.darker(135));
    p.fillPath(forma, g);
    p.setPen(QPen(base.darker(180), 1));
    p.drawPath(forma);

    // Largest bold caption that fits the face, within reason.
    QFont f = font();
    f.setBold(true);
    // The caption starts at 42% of the face height, clamped to 10..26 px. For a 60 px key, 57 *
    // 0.42 gives 23 px. It then shrinks one pixel at a time while wider than the face less 8 px,
    // stopping at 9 px even if it still overflows.
    int pixels = std::clamp(int(r.height() * 0.42), 10, 26);
    f.setPixelSize(pixels);
    while (pixels > 9 && QFontMetrics(f).horizontalAdvance(text()) > r.width() - 8) {
        f.setPixelSize(--pixels);
    }
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, text());
}

TecladoToque::TecladoToque(Layout layout, QWidget *parent) : QWidget(parent), m_layout(layout)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_StyledBackground, true);
    // WA_StyledBackground lets a style sheet paint this plain QWidget's background, and the object
    // name tells the two layouts apart.
    setObjectName(layout == Layout::Numerico ? QStringLiteral("tecladoNumerico") : QStringLiteral("tecladoCompleto"));
    if (layout == Layout::Numerico)
        montarNumerico();
    else
        montarCompleto();
}

TeclaToque *TecladoToque::criar(const QString &legenda, int tecla, const QString &texto)
{
    auto *t = new TeclaToque(legenda, tecla, texto, this);
    m_teclas.append(t);
    // The slot captures t, so one member serves every key.
    connect(t, &QPushButton::clicked, this, [this, t] { pressionada(t); });
    return t;
}

TeclaToque *TecladoToque::caractere(QChar c)
{
    // Qt's key code of a Latin-1 character is its upper-case code point.
    const QChar maiuscula = c.toUpper();
    // Caption, key code and typed text all start in upper case, matching m_maiusculas and the
    // shift key, which both start on.
    auto *t = criar(QString(maiuscula), maiuscula.unicode(), QString(maiuscula));
    // Only characters whose two cases differ follow shift. 'Ç' does; '5', ',' and the other
    // non-letters are left alone by setMaiusculas.
    if (maiuscula != c.toLower())
        m_letras.append(t);
    return t;
}

void TecladoToque::montarNumerico()
{
    auto *grade = new QGridLayout(this);
    grade->setContentsMargins(4, 4, 4, 4);
    grade->setSpacing(6);
    // The digits go row by row from the top: i / 3 is the row and i % 3 the column, so '7' lands
    // at (0,0) and '1' at (2,0).
    const QString digitos = QStringLiteral("789456123");
    for (int i = 0; i < digitos.size(); ++i)
        grade->addWidget(caractere(digitos[i]), i / 3, i % 3);
    // "Limpar" has key code 0 and no text; pressionada recognises it by its caption.
    grade->addWidget(criar(kLimpar, 0, QString()), 3, 0);
    grade->addWidget(caractere(QLatin1Char('0')), 3, 1);
    TeclaToque *apagar = criar(kApagar, Qt::Key_Backspace, QString());
    // Auto-repeat makes a held backspace key emit clicked again and again, so it keeps erasing.
    apagar->setAutoRepeat(true);
    grade->addWidget(apagar, 3, 2);
    TeclaToque *ok = criar(QStringLiteral("OK"), Qt::Key_Return, QStringLiteral("\r"));
    ok->setDestaque(true);
    grade->addWidget(ok, 4, 0, 1, 3);
}

void TecladoToque::montarCompleto()
{
    auto *grade = new QGridLayout(this);
    grade->setContentsMargins(4, 4, 4, 4);
    grade->setSpacing(5);
    // Fifteen equal columns; wide keys span two or more.
    auto linha = [&](int l, int coluna, const QString &caracteres) {
        for (QChar c : caracteres)
            grade->addWidget(caractere(c), l, coluna++);
    };
    linha(0, 0, QStringLiteral("1234567890ÁÉÍ"));
    TeclaToque *apagar = criar(kApagar, Qt::Key_Backspace, QString());
    apagar->setAutoRepeat(true);
    grade->addWidget(apagar, 0, 13, 1, 2);

    linha(1, 0, QStringLiteral("QWERTYUIOPÓÚÀ"));
    grade->addWidget(criar(kLimpar, 0, QString()), 1, 13, 1, 2);

    linha(2, 0, QStringLiteral("ASDFGHJKLÇÃÕÂ"));
    TeclaToque *enter = criar(QStringLiteral("Enter"), Qt::Key_Return, QStringLiteral("\r"));
    enter->setDestaque(true);
    // Enter spans rows 2 and 3 in columns 13-14, so row 3 has room only for shift (columns 0-1)
    // and 11 characters (columns 2-12).
    grade->addWidget(enter, 2, 13, 2, 2);

    m_shift = criar(kShift, Qt::Key_Shift, QString());
    m_shift->setCheckable(true);
    m_shift->setChecked(true); // lit while the letters type upper case
    grade->addWidget(m_shift, 3, 0, 1, 2);
    linha(3, 2, QStringLiteral("ZXCVBNMÊÔ,."));

    linha(4, 0, QStringLiteral("'-/"));
    // Row 4 holds three characters in columns 0-2, space across columns 3-11 and three characters
    // in columns 12-14.
    grade->addWidget(criar(QStringLiteral("Espaço"), Qt::Key_Space, QStringLiteral(" ")), 4, 3, 1, 9);
    linha(4, 12, QStringLiteral("+*%"));
    for (int c = 0; c < 15; ++c)
        grade->setColumnStretch(c, 1);
}

TeclaToque *TecladoToque::tecla(const QString &legenda) const
{
    // The search is by current caption, so a letter is found only under the case it shows at that
    // moment.
    for (TeclaToque *t : m_teclas) {
        if (t->text() == legenda)
            return t;
    }
    return nullptr;
}

void TecladoToque::setMaiusculas(bool maiusculas)
{
    m_maiusculas = maiusculas;
    // m_shift is null in the numeric layout, where only the flag and any letter keys change.
    if (m_shift)
        m_shift->setChecked(maiusculas);
    for (TeclaToque *t : std::as_const(m_letras)) {
        const QString c = maiusculas ? t->texto().toUpper() : t->texto().toLower();
        // Caption and typed text change together, so the key types exactly what it shows.
        t->setText(c);
        t->setTexto(c);
    }
}

void TecladoToque::pressionada(TeclaToque *t)
{
    if (t == m_shift) {
        setMaiusculas(!m_maiusculas);
        return;
    }
    if (t->text() == kLimpar) {
        // Select everything, then erase it, as a person would.
        enviar(Qt::Key_A, QString(QChar(0x01)), Qt::ControlModifier);
        enviar(Qt::Key_Backspace, QString());
        return;
    }
    enviar(t->tecla(), t->texto());
}

void TecladoToque::enviar(int tecla, const QString &texto, Qt::KeyboardModifiers modificadores)
{
    // The focus is looked up at each key, so the key goes to whichever field holds the focus now.
    QWidget *alvo = QApplication::focusWidget();
    if (!alvo)
        return;
    // Posted, not sent: the key is handled after the click is over, as a
    // physical key would be, so a field may even close its window on it.
    QCoreApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyPress, tecla, modificadores, texto));
    // The release is posted after the press, so the field receives them in the order of a physical
    // key.
    QCoreApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyRelease, tecla, modificadores, texto));
}
