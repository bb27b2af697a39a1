/*
 * Paints the button itself rather than through the style: setImagem and setTransparente only store
 * state and call update(), and paintEvent redraws the face, picture and caption from that state on
 * each repaint.
 */
#include "botao_glow.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

BotaoGlow::BotaoGlow(const QString &texto, QWidget *parent) : QPushButton(texto, parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setBold(true);
    setFont(f);
}

void BotaoGlow::setImagem(const QPixmap &imagem)
{
    // cacheKey() identifies the pixmap's data, so setting the same picture again skips the
    // repaint.
    if (m_imagem.cacheKey() == imagem.cacheKey())
        return;
    m_imagem = imagem;
    update();
}

void BotaoGlow::setTransparente(bool transparente)
{
    m_transparente = transparente;
    update();
}

void BotaoGlow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const bool baixo = isDown();
    const bool ativo = isEnabled();

    if (!m_transparente) {
        QPainterPath forma;
        forma.addRoundedRect(r, 6, 6);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        // Grey when disabled, darker blue while pressed, else blue; the stops at 0.49 and 0.5 make
        // a hard step halfway down, giving the two-tone glossy face.
        const QColor base = !ativo ? QColor(0x9a, 0x9e, 0xa4) : baixo ? QColor(0x0b, 0x4f, 0x6c) : QColor(0x13, 0x6f, 0x96);
        g.setColorAt(0.0, base.lighter(150));
        g.setColorAt(0.49, base.lighter(115));
        g.setColorAt(0.5, base);
        g.setColorAt(1.0, base.darker(120));
        p.fillPath(forma, g);
        // With focus the outline is a 2.5 px orange ring, otherwise a 1 px darker edge of the face
        // colour.
        p.setPen(QPen(hasFocus() ? QColor(0xfe, 0xc7, 0x78) : base.darker(150), hasFocus() ? 2.5 : 1));
        p.drawPath(forma);
    } else if (baixo) {
        p.setBrush(QColor(255, 255, 255, 60));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(r, 6, 6);
    }

    const QFontMetrics fm(font());
    const int alturaTexto = text().isEmpty() ? 0 : fm.height();
    // The picture area leaves one caption line at the bottom, or none when there is no text; if
    // what remains is 4 px high or less, no picture is drawn.
    QRectF areaImagem = r.adjusted(4, 4, -4, -4 - alturaTexto);
    if (!m_imagem.isNull() && areaImagem.height() > 4) {
        QSizeF tamanho = m_imagem.size();
        tamanho.scale(areaImagem.size(), Qt::KeepAspectRatio);
        // Scaled to fit keeping its aspect ratio, centred across and pinned to the top of its
        // area.
        const QRectF alvo(areaImagem.center().x() - tamanho.width() / 2, areaImagem.top(), tamanho.width(), tamanho.height());
        p.setOpacity(ativo ? 1.0 : 0.5);
        p.drawPixmap(alvo, m_imagem, QRectF(m_imagem.rect()));
        p.setOpacity(1.0);
    }
    p.setPen(m_transparente ? QColor(Qt::white) : (ativo ? QColor(Qt::white) : QColor(0xee, 0xee, 0xee)));
    p.setFont(font());
    // Without a picture the caption is centred over the whole face; with one it sits in a strip
    // ending 2 px above the bottom edge.
    const QRectF areaTexto = m_imagem.isNull() ? r : QRectF(r.left(), r.bottom() - alturaTexto - 2, r.width(), alturaTexto);
    p.drawText(areaTexto, Qt::AlignCenter | Qt::TextWordWrap, text());
}
