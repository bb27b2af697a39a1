#pragma once

#include "documento_impresso.h"

#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QString>

// A printed form described in millimetres: a page and its bands. Turned into
// a DocumentoImpresso (pages ready to draw) by montarDocumento.

struct ItemLayout
{
    enum class Tipo { Texto, Linha };
    Tipo tipo = Tipo::Texto;
    QRectF retangulo; // mm, relative to the band's top-left corner
    QString texto;    // "[NOME]" is replaced by the row's field or the variable NOME
    FonteLayout fonte;
    Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter;
    double espessura = 0.25; // mm, for Linha

    static ItemLayout textoEm(const QRectF &mm, const QString &texto, const FonteLayout &fonte,
                              Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter);
    static ItemLayout linhaHorizontal(double x, double y, double largura, double espessura = 0.25);
};

// Bands print in this order: the title once, the page header at the top of
// every page, each data band once per data row, the page footer at the
// bottom of every page. A text that needs more lines than its box holds
// makes its box, and so its band, taller (and pushes down what lies below it
// in the band): a name on a ticket is never cut.
struct BandaLayout
{
    enum class Tipo { Titulo, CabecalhoPagina, Dados, RodapePagina };
    Tipo tipo = Tipo::Dados;
    double altura = 0; // mm
    QList<ItemLayout> itens;
};

struct PaginaLayout
{
    double largura = 210; // mm
    double altura = 297;  // mm; with alturaInfinita, the least height of the single page
    QMarginsF margens;    // mm
    bool alturaInfinita = false; // one page that grows with its content (receipt rolls)

    double larguraUtil() const { return largura - margens.left() - margens.right(); }
};

struct Layout
{
    PaginaLayout pagina;
    QList<BandaLayout> bandas;
};

using LinhaDados = QHash<QString, QString>; // field name -> text as printed

struct DadosRelatorio
{
    QHash<QString, QString> variaveis;
    QList<LinhaDados> linhas; // one print of every data band per row
};

// Replaces each "[NOME]" by the row's field NOME, else by the variable NOME;
// an unknown name stays as written so the fault shows on paper. Substituted
// values are never scanned again.
QString substituirVariaveis(const QString &texto, const LinhaDados &linha, const QHash<QString, QString> &variaveis);

// Places the bands on pages and substitutes the texts. Measures text, so it
// needs a QGuiApplication; fast enough for the UI thread.
DocumentoImpresso montarDocumento(const Layout &layout, const DadosRelatorio &dados, const QString &titulo = QString());
