/*
 * Draws pages already laid out in millimetres. Coordinates are scaled to the device only when
 * drawn, by its logical dots per inch over 25.4, so one PaginaImpressa can go to a printer, a PDF
 * or an image. desenharDocumento sets each page's size before drawing it; paginaEmImagem gives an
 * image the resolution asked for, so the same scaling applies.
 */
#include "documento_impresso.h"

#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <cmath>

namespace {

constexpr double kMmPorPolegada = 25.4;

QPageLayout layoutDaPagina(const PaginaImpressa &pagina)
{
    // An exact custom size with no margins: element positions are measured from the paper's
    // corner, and a 72 mm roll keeps its size.
    return QPageLayout(QPageSize(pagina.tamanho, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
}

} // namespace

FonteLayout FonteLayout::emPixels(const QString &familia, double pixels, QFont::Weight peso)
{
    // 96 pixels and 72 points per inch: 16 px becomes 12 pt.
    return {familia, pixels * 72.0 / 96.0, peso};
}

QFont FonteLayout::fonte() const
{
    QFont f(familia);
    f.setPointSizeF(pontos);
    f.setWeight(peso);
    // Same glyph advances on screen, PDF and printer, so measured lines fit.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void desenharPagina(QPainter &pintor, const PaginaImpressa &pagina)
{
    // At 203 dpi, about 7.99 dots per mm, a 72 mm line is about 575 dots wide.
    const double fx = pintor.device()->logicalDpiX() / kMmPorPolegada;
    const double fy = pintor.device()->logicalDpiY() / kMmPorPolegada;
    pintor.save();
    pintor.setPen(Qt::black);
    for (const ElementoPagina &e : pagina.elementos) {
        const QRectF r(e.retangulo.x() * fx, e.retangulo.y() * fy, e.retangulo.width() * fx, e.retangulo.height() * fy);
        if (e.tipo == ElementoPagina::Tipo::Preenchimento) {
            // At least one device dot, or a hairline rule vanishes at low resolution.
            pintor.fillRect(QRectF(r.x(), r.y(), r.width(), std::max(r.height(), 1.0)), Qt::black);
            continue;
        }
        pintor.setFont(e.fonte.fonte());
        // Text wider than its box runs past it instead of being cut; the vertical position is
        // always centred, whatever alignment the element holds.
        pintor.drawText(r, e.alinhamento.toInt() | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, e.texto);
    }
    pintor.restore();
}

bool desenharDocumento(const DocumentoImpresso &documento, QPagedPaintDevice &dispositivo)
{
    // An empty document opens no device and counts as done.
    if (documento.paginas.isEmpty())
        return true;
    // The first page's size must be on the device before the painter opens it; each later size is
    // set before newPage so that it applies to that new page.
    dispositivo.setPageLayout(layoutDaPagina(documento.paginas.first()));
    QPainter pintor;
    if (!pintor.begin(&dispositivo))
        return false;
    for (qsizetype i = 0; i < documento.paginas.size(); ++i) {
        if (i > 0) {
            dispositivo.setPageLayout(layoutDaPagina(documento.paginas.at(i)));
            if (!dispositivo.newPage())
                return false;
        }
        desenharPagina(pintor, documento.paginas.at(i));
    }
    return pintor.end();
}

QImage paginaEmImagem(const PaginaImpressa &pagina, double dpi)
{
    const double f = dpi / kMmPorPolegada;
    // 72 × 120 mm at 203 dpi gives 575 × 959 pixels.
    QImage imagem(int(std::lround(pagina.tamanho.width() * f)), int(std::lround(pagina.tamanho.height() * f)),
                  QImage::Format_RGB32);
    // The painter reads the image's resolution back from these values, so desenharPagina scales by
    // the same dpi: 203 dpi is 7992 dots per metre.
    const int pontosPorMetro = int(std::lround(dpi / 0.0254));
    imagem.setDotsPerMeterX(pontosPorMetro);
    imagem.setDotsPerMeterY(pontosPorMetro);
    // Fills the image white, because a new RGB32 image's pixels are not set.
    imagem.fill(Qt::white);
    QPainter pintor(&imagem);
    desenharPagina(pintor, pagina);
    return imagem;
}
