/*
 * Scales a window built at fixed design coordinates to its real size. capturar records each
 * non-window descendant's design geometry and font, and aplicar always recomputes from those
 * records, so repeated resizes never compound rounding. The filter installed on the root reruns
 * aplicar on each resize once something has been captured.
 */
#include "escala.h"

#include <QEvent>
#include <cmath>

EscalaProporcional::EscalaProporcional(QWidget *raiz, QSize design) : QObject(raiz), m_raiz(raiz), m_design(design)
{
    raiz->installEventFilter(this);
}

void EscalaProporcional::capturar()
{
    m_itens.clear();
    const auto filhos = m_raiz->findChildren<QWidget *>();
    for (QWidget *w : filhos) {
        if (w->isWindow())
            continue;
        m_itens.append({w, w->geometry(), w->font()});
    }
    // Marking the design size as applied makes aplicar skip a root still at that size, where the
    // widgets already sit.
    m_aplicado = m_design;
    if (m_raiz->size() != m_design)
        aplicar(m_raiz->size());
}

void EscalaProporcional::aplicar(QSize atual)
{
    if (atual == m_aplicado || atual.isEmpty())
        return;
    m_aplicado = atual;
    const double sx = double(atual.width()) / m_design.width();
    const double sy = double(atual.height()) / m_design.height();
    // Fonts take the smaller factor so text fits the axis that shrank more: a root of 1391 x 447
    // gives sx 1, sy 0.5 and a factor of 0.5.
    m_fator = std::min(sx, sy);
    auto escalar = [](int v, double f) { return int(std::lround(v * f)); };
    for (const Item &item : std::as_const(m_itens)) {
        if (!item.widget)
            continue;
        const QRect &g = item.geometria;
        // Edges are scaled rather than widths, so children that touch at design size still touch
        // after rounding.
        const int x = escalar(g.x(), sx);
        const int y = escalar(g.y(), sy);
        item.widget->setGeometry(x, y, escalar(g.x() + g.width(), sx) - x, escalar(g.y() + g.height(), sy) - y);
        QFont f = item.fonte;
        if (f.pixelSize() > 0)
            f.setPixelSize(std::max(6, escalar(f.pixelSize(), m_fator)));
        else
            f.setPointSizeF(std::max(5.0, f.pointSizeF() * m_fator));
        item.widget->setFont(f);
    }
}

bool EscalaProporcional::eventFilter(QObject *alvo, QEvent *evento)
{
    if (alvo == m_raiz && evento->type() == QEvent::Resize && !m_itens.isEmpty())
        aplicar(m_raiz->size());
    return QObject::eventFilter(alvo, evento);
}
