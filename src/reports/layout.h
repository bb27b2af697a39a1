#pragma once

#include "documento_impresso.h"

#include <QHash>
#include <QList>
#include <QLocale>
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
    // How a text wider than its box fits: Quebrar wraps it onto more lines
    // and makes the box, and its band, taller; Cortar keeps one line, cut
    // with "…" at the box's edge (a name in a list); Reduzir keeps one line
    // whole in a smaller type (an amount, which must never lose a digit).
    // The last two never change the band's height.
    enum class Ajuste { Quebrar, Cortar, Reduzir };
    Ajuste ajuste = Ajuste::Quebrar;
    // Numbers put into the text go through this format (formatarNumero),
    // e.g. "%2.2n"; empty: the row's text, or the number in its plain form.
    QString formato;

    static ItemLayout textoEm(const QRectF &mm, const QString &texto, const FonteLayout &fonte,
                              Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter);
    static ItemLayout linhaHorizontal(double x, double y, double largura, double espessura = 0.25);
};

// Bands print in this order: the title once, the page header at the top of
// every page, each data band once per data row (inside its groups), the
// summary once right after the last row, the page footer at the bottom of
// every page. A text that needs more lines than its box holds makes its box,
// and so its band, taller (and pushes down what lies below it in the band):
// a name on a ticket is never cut.
struct BandaLayout
{
    enum class Tipo { Titulo, CabecalhoPagina, Dados, RodapePagina, Resumo };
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

// Rows grouped by a field: a new group starts whenever the field's value
// differs from the previous row's. Rows are taken in the order given, so a
// value that comes back later opens a group of its own. The header is given
// the group's first row, the footer its last row and the group's sums, which
// its texts name as "[SUM(FIELD)]".
struct GrupoLayout
{
    QString campo;
    BandaLayout cabecalho; // the bands' tipo is not read
    BandaLayout rodape;
    // On pages of fixed height, a group that does not fit in what is left of
    // the page starts on the next one (a group taller than a page still
    // breaks across pages).
    bool manterJunto = false;
};

struct Layout
{
    PaginaLayout pagina;
    QList<BandaLayout> bandas;
    QList<GrupoLayout> grupos; // outermost first; an inner group also ends where an outer one does
};

using LinhaDados = QHash<QString, QString>; // field name -> text as printed
using NumerosLinha = QHash<QString, double>; // field name -> value, for fields that are numbers

struct DadosRelatorio
{
    QHash<QString, QString> variaveis;
    QList<LinhaDados> linhas; // one print of every data band per row
    // The numbers of each row, at the row's index in linhas (a row past the
    // end has none). Sums add these, never the printed text.
    QList<NumerosLinha> numeros;
    QLocale locale; // formats the numbers

    void adicionarLinha(const LinhaDados &textos, const NumerosLinha &valores = {});
};

// Replaces each "[NOME]" by the row's field NOME, else by the variable NOME;
// an unknown name stays as written so the fault shows on paper. Substituted
// values are never scanned again.
QString substituirVariaveis(const QString &texto, const LinhaDados &linha, const QHash<QString, QString> &variaveis);

// A number through a format of the form "%[-][W][.P]C": C is n (group
// separators and P decimals, 2 when absent), f (P decimals, no group
// separators) or d (rounded to a whole number); W is the least width, padded
// with spaces on the left (on the right with "-"). Text around the
// conversion is kept and "%%" prints "%": "%2.2n" gives "1.234,50" in pt_BR.
// The value is rounded as it reads in decimal (its 15 significant digits),
// halves away from zero: 0.35 * 29.9 gives "10,47". A format without a valid
// conversion is returned as written.
QString formatarNumero(const QString &formato, double valor, const QLocale &locale = QLocale());

// A number printed without a format: up to 15 significant digits, trailing
// zeros dropped, the locale's decimal separator and no group separator
// (10.0 -> "10", 0.1 + 0.2 -> "0,3", 1234.5 -> "1234,5").
QString textoDoNumero(double valor, const QLocale &locale = QLocale());

// Places the bands on pages and substitutes the texts. Measures text, so it
// needs a QGuiApplication; fast enough for the UI thread.
DocumentoImpresso montarDocumento(const Layout &layout, const DadosRelatorio &dados, const QString &titulo = QString());
