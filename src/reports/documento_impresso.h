#pragma once

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QImage;
class QPagedPaintDevice;
class QPainter;

// A font as a layout names it, resolved against each device when drawn.
struct FonteLayout
{
    QString familia = QStringLiteral("Arial");
    double pontos = 10;
    QFont::Weight peso = QFont::Normal;

    // Report designers give a character height in screen pixels (96 per inch).
    static FonteLayout emPixels(const QString &familia, double pixels, QFont::Weight peso = QFont::Normal);
    QFont fonte() const;
};

// Pages already laid out, in millimetres from each page's top-left corner.
// Plain values: built on the UI thread, drawn on any thread and any device.
struct ElementoPagina
{
    enum class Tipo { Texto, Preenchimento };
    Tipo tipo = Tipo::Texto;
    QRectF retangulo; // mm; a Texto is one line, drawn unclipped
    QString texto;
    FonteLayout fonte;
    Qt::Alignment alinhamento = Qt::AlignLeft;
};

struct PaginaImpressa
{
    QSizeF tamanho; // mm
    QList<ElementoPagina> elementos;
};

struct DocumentoImpresso
{
    QString titulo; // job name shown by the spooler
    QDateTime momento; // when it was made, from the program's clock (names a PDF); invalid: now
    QList<PaginaImpressa> paginas;
};

// Draws one page with the painter's device resolution; the painter's origin
// must be the page's top-left corner.
void desenharPagina(QPainter &pintor, const PaginaImpressa &pagina);

// Sets each page's size on the device (no margins) and draws every page.
// False when the device cannot be painted on.
bool desenharDocumento(const DocumentoImpresso &documento, QPagedPaintDevice &dispositivo);

// One page on a white image at dpi dots per inch.
QImage paginaEmImagem(const PaginaImpressa &pagina, double dpi);
