/*
 * Builds the touch dialog frame: the constructor lays out the title band, its button and the
 * content frame at design size; the first show measures the finished widgets with
 * EscalaProporcional and resizes the dialog in proportion to the topmost owning window; every show
 * re-centres it. The band's button goes through the virtual fecharPeloTitulo, and keyPressEvent
 * drops Esc while m_escFecha is false.
 */
#include "dialogo_toque.h"

#include "escala.h"
#include "fontes.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>
#include <cmath>

BotaoVoltar::BotaoVoltar(QWidget *parent) : QPushButton(parent)
{
    // Never takes focus nor becomes the default button, so Enter cannot press it.
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Voltar"));
}

void BotaoVoltar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The circle's side is the smaller dimension less 4 px, centred; the arrow's half-length s is
    // 22% of it, e.g. 8.8 px for a 40 px side.
    const qreal lado = std::min(width(), height()) - 4;
    const QRectF c((width() - lado) / 2, (height() - lado) / 2, lado, lado);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(isDown() ? QColor(255, 255, 255, 70) : QColor(0, 0, 0, 0));
    p.drawEllipse(c);
    // A left-pointing arrow: shaft and head.
    const QPointF m = c.center();
    const qreal s = lado * 0.22;
    QPainterPath seta;
    seta.moveTo(m.x() + s, m.y());
    seta.lineTo(m.x() - s, m.y());
    // The head: two strokes from the tip at the left back to a point just left of centre, 0.9·s
    // above and below.
    seta.moveTo(m.x() - s * 0.1, m.y() - s * 0.9);
    seta.lineTo(m.x() - s, m.y());
    seta.lineTo(m.x() - s * 0.1, m.y() + s * 0.9);
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(seta);
}

DialogoToque::DialogoToque(const QString &caption, const QString &tituloFaixa, QSize tamanhoDesenho, QWidget *parent,
                           Faixa faixa)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_tamanhoDesenho(tamanhoDesenho)
{
    setWindowTitle(caption);
    setModal(true);
    resize(tamanhoDesenho);
    const int altura = alturaFaixa(faixa);
    const bool escura = faixa == Faixa::Escura;
    // The frame's own look is set on its widgets, not as a style sheet of
    // the dialog: a dialog's sheet would reach every box opened over it,
    // and its own rules go on the content frame (acrescentarEstilo).
    setAutoFillBackground(true);
    QPalette fundo = palette();
    fundo.setColor(QPalette::Window, QColor(0x3c, 0x3f, 0x42));
    setPalette(fundo);

    m_titulo = new QLabel(tituloFaixa, this);
    m_titulo->setObjectName(QStringLiteral("lbTitulo"));
    // The band spans the full design width: 58 px high when dark, 40 when orange.
    m_titulo->setGeometry(0, 0, tamanhoDesenho.width(), altura);
    m_titulo->setFont(fonteTela(escura ? 22 : 18, true));
    m_titulo->setAlignment(Qt::AlignCenter);
    m_titulo->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; }")
                                .arg(escura ? QStringLiteral("#25282b") : QStringLiteral("#f28a1c")));

    if (escura) {
        m_botaoTitulo = new BotaoVoltar(this);
        m_botaoTitulo->setObjectName(QStringLiteral("btn_voltar"));
        // A square inset 4 px from the band's top: 50×50 at (8, 4) on a 58 px band.
        m_botaoTitulo->setGeometry(8, 4, altura - 8, altura - 8);
    } else {
        m_botaoTitulo = new QPushButton(QStringLiteral("\u2715"), this);
        m_botaoTitulo->setObjectName(QStringLiteral("AdvMetroButton3"));
        // The close button covers the band's height and is 8 px wider than high.
        m_botaoTitulo->setGeometry(0, 0, altura + 8, altura);
        m_botaoTitulo->setFont(fonteTela(20, true));
        m_botaoTitulo->setFocusPolicy(Qt::NoFocus);
        m_botaoTitulo->setAutoDefault(false);
        m_botaoTitulo->setToolTip(QStringLiteral("Fechar"));
        m_botaoTitulo->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; border: none; }"
                                                    "QPushButton:pressed { background: rgba(0, 0, 0, 60); }"));
    }
    // Through the virtual call, a subclass that overrides fecharPeloTitulo gets the click instead
    // of reject().
    connect(m_botaoTitulo, &QPushButton::clicked, this, [this] { fecharPeloTitulo(); });

    m_conteudo = new QFrame(this);
    m_conteudo->setObjectName(QStringLiteral("pnConteudo"));
    // The content frame fills the design height below the band.
    m_conteudo->setGeometry(0, altura, tamanhoDesenho.width(), tamanhoDesenho.height() - altura);
}

DialogoToque::~DialogoToque() = default;

void DialogoToque::fecharPeloTitulo() { reject(); }

void DialogoToque::keyPressEvent(QKeyEvent *evento)
{
    // Accepting and returning skips QDialog's own handling, which would reject the dialog on Esc.
    if (evento->key() == Qt::Key_Escape && !m_escFecha) {
        evento->accept();
        return;
    }
    QDialog::keyPressEvent(evento);
}

void DialogoToque::showEvent(QShowEvent *evento)
{
    // Measured once: a subclass's constructor has added its widgets by the first show, and later
    // shows keep the scale already set.
    if (!m_medido) {
        // The dialog grows and shrinks with the screen, as the main window
        // does; its widgets are measured once they all exist.
        m_medido = true;
        m_escala = new EscalaProporcional(this, m_tamanhoDesenho);
        m_escala->capturar();
        // In proportion to the main window, also for a dialog opened over
        // another dialog.
        const QWidget *principal = parentWidget() ? parentWidget()->window() : nullptr;
        // Walks up through owner windows, so a dialog over a dialog still scales against the
        // topmost window.
        while (principal && principal->parentWidget())
            principal = principal->parentWidget()->window();
        // The smaller of the two ratios to the design screen: an owner 1.5 times as wide and 1.25
        // times as high gives 1.25, so a 600×400 design becomes 750×500. With no owner the factor
        // is 1.
        const double fator = principal ? std::min(double(principal->width()) / kTelaDesenho.width(),
                                                  double(principal->height()) / kTelaDesenho.height())
                                       : 1.0;
        // Within 1% of the design size the dialog is left as built.
        if (fator > 0 && std::abs(fator - 1.0) > 0.01)
            resize(int(std::lround(m_tamanhoDesenho.width() * fator)), int(std::lround(m_tamanhoDesenho.height() * fator)));
    }
    // Re-centred on every show, since the owner may have moved or resized since the last one.
    centralizar();
    QDialog::showEvent(evento);
}

void DialogoToque::centralizar()
{
    // Centred over the owner, kept on its screen.
    QWidget *dono = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen *tela = dono ? dono->screen() : screen();
    // Without an owner it centres on its own screen; with no screen either, on an empty rectangle.
    const QRect area = dono ? dono->frameGeometry() : (tela ? tela->geometry() : QRect());
    QRect alvo(QPoint(), size());
    alvo.moveCenter(area.center());
    if (tela) {
        const QRect limite = tela->geometry();
        // Kept inside the owner's screen; the max() keeps the range valid when the dialog is
        // larger than the screen, pinning it to the left, e.g. a 1400 px dialog on a 1280 px
        // screen at x 0 gets max(0, −120) = 0.
        alvo.moveLeft(std::clamp(alvo.left(), limite.left(), std::max(limite.left(), limite.right() - alvo.width() + 1)));
        alvo.moveTop(std::clamp(alvo.top(), limite.top(), std::max(limite.top(), limite.bottom() - alvo.height() + 1)));
    }
    move(alvo.topLeft());
}
