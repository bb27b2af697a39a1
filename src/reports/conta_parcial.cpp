/*
 * Builds the partial bill from a fixed layout and the table's data. layoutContaParcial places
 * every item in millimetres: a title band, one data band per item, a group keyed on COD_VUVAVIR
 * with a header and a footer that sums TOTAL, and a summary band for the table's value.
 * dadosContaParcial turns a ContaParcial into rows and variables whose names match the bracketed
 * fields of that layout. contaParcial joins the two through montarDocumento. The layout and the
 * data meet only by those names, so renaming a field on one side needs the same change on the
 * other.
 */
#include "conta_parcial.h"

#include "ticket_cozinha.h"

Layout layoutContaParcial()
{
    const QString arial = QStringLiteral("Arial");
    // Arial at the black weight stands for "Arial Black", as on the kitchen ticket.
    const FonteLayout fonteTitulo{arial, 13, QFont::Black};
    const FonteLayout fonte10{arial, 10, QFont::Normal};
    const FonteLayout fonte8{arial, 8, QFont::Normal};
    const FonteLayout fonte8Negrito{arial, 8, QFont::Bold};
    const Qt::Alignment esquerda = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment centro = Qt::AlignHCenter | Qt::AlignVCenter;

    Layout l;
    l.pagina.largura = 72;
    l.pagina.altura = 120;
    l.pagina.margens = QMarginsF(5, 10, 5, 10);
    l.pagina.alturaInfinita = true;
    // The item columns start at 0, 38 and 47 mm with widths 37, 8 and 15, so each ends 1 mm before
    // the next and the last ends at 62 mm, the 72 mm roll less the two 5 mm side margins.
    const double largura = l.pagina.larguraUtil();

    // 26 mm high: the two-line title fills 0–13, the table number row starts at 13 and the column
    // headings at 20, ending at 25.
    BandaLayout titulo{BandaLayout::Tipo::Titulo, 26, {}};
    titulo.itens = {
        ItemLayout::textoEm(QRectF(0, 0, largura, 13), QStringLiteral("IMPRESSÃO PARCIAL\nSEM VALOR FISCAL"), fonteTitulo, centro),
        ItemLayout::textoEm(QRectF(3, 13, 32, 5), QStringLiteral("Nº da Mesa:"), fonte10, esquerda),
        ItemLayout::textoEm(QRectF(36, 13, 23, 5), QStringLiteral("[NVuvavir]"), fonte10, esquerda),
        ItemLayout::textoEm(QRectF(0, 20, 37, 5), QStringLiteral("Produto"), fonte10, esquerda),
        ItemLayout::textoEm(QRectF(38, 20, 8, 5), QStringLiteral("Qt"), fonte10, esquerda),
        ItemLayout::textoEm(QRectF(47, 20, 15, 5), QStringLiteral("Valor"), fonte10, esquerda),
    };

    // A list line keeps its height: a long name is cut at its column, an
    // amount too wide for its column prints whole in a smaller type.
    auto ajustado = [](ItemLayout item, ItemLayout::Ajuste ajuste) {
        item.ajuste = ajuste;
        return item;
    };
    const ItemLayout::Ajuste cortar = ItemLayout::Ajuste::Cortar;
    const ItemLayout::Ajuste reduzir = ItemLayout::Ajuste::Reduzir;

    // The column headings in the title band use the same x and width as these fields, so headings
    // and values line up.
    BandaLayout item{BandaLayout::Tipo::Dados, 6, {}};
    item.itens = {
        ajustado(ItemLayout::textoEm(QRectF(0, 0, 37, 6), QStringLiteral("[PRODUTO]"), fonte8, esquerda), cortar),
        ajustado(ItemLayout::textoEm(QRectF(38, 0, 8, 6), QStringLiteral("[QTDE]"), fonte8, esquerda), reduzir),
        ajustado(ItemLayout::textoEm(QRectF(47, 0, 15, 6), QStringLiteral("R$ [TOTAL]"), fonte8, esquerda), reduzir),
    };

    GrupoLayout pad;
    pad.campo = QStringLiteral("COD_VUVAVIR");
    pad.manterJunto = true;
    // Printed each time COD_VUVAVIR changes from one row to the next, before that pad's items.
    pad.cabecalho = {BandaLayout::Tipo::Dados, 6, {}};
    pad.cabecalho.itens = {
        ajustado(ItemLayout::textoEm(QRectF(0, 0, largura, 6), QStringLiteral("Vuvavir [COD_VUVAVIR]"), fonte8Negrito, esquerda),
                 cortar),
    };
    ItemLayout soma = ItemLayout::textoEm(QRectF(47, 0.5, 17, 5), QStringLiteral("R$ [SUM(TOTAL)]"),
                                          fonte8Negrito, esquerda);
    // Only the pad sum is given a format; the item TOTAL and ValorTotal print as they come.
    soma.formato = QStringLiteral("%2.2n");
    pad.rodape = {BandaLayout::Tipo::Dados, 7, {}};
    pad.rodape.itens = {
        ItemLayout::textoEm(QRectF(0, 0.5, 46, 5), QStringLiteral("TOTAL VUVAVIR"), fonte8Negrito, esquerda),
        ajustado(soma, reduzir),
        ItemLayout::linhaHorizontal(0, 6, 64),
    };
    l.grupos = {pad};

    // Printed once, right below the last pad, on a page that grows.
    BandaLayout valorTotal{BandaLayout::Tipo::Resumo, 5, {}};
    valorTotal.itens = {
        ItemLayout::textoEm(QRectF(0, 0, 46, 5), QStringLiteral("Valor Total"), fonte10, esquerda),
        ajustado(ItemLayout::textoEm(QRectF(47, 0, 15, 5), QStringLiteral("[ValorTotal]"), fonte8, esquerda), reduzir),
    };

    l.bandas = {titulo, item, valorTotal};
    return l;
}

DadosRelatorio dadosContaParcial(const ContaParcial &conta, const QLocale &locale)
{
    DadosRelatorio d;
    d.locale = locale;
    d.variaveis.insert(QStringLiteral("NVuvavir"), valorDeExpressao(conta.mesa));
    // Taken from the text given, not summed from the items, so it shows what the review shows.
    d.variaveis.insert(QStringLiteral("ValorTotal"), QStringLiteral("R$ ") + conta.valorTotalTexto);
    // One row per item, with text fields and numbers kept in separate lists.
    d.linhas.reserve(conta.itens.size());
    d.numeros.reserve(conta.itens.size());
    for (const ItemConta &i : conta.itens) {
        // TOTAL is passed as a number, apart from the text fields, for the pad footer's
        // SUM(TOTAL).
        d.adicionarLinha({{QStringLiteral("PRODUTO"), i.produto},
                          {QStringLiteral("QTDE"), textoDaQuantidade(i.qtde, locale)},
                          {QStringLiteral("COD_VUVAVIR"), i.codVuvavir ? QString::number(*i.codVuvavir) : QString()}},
                         {{QStringLiteral("TOTAL"), i.total}});
    }
    return d;
}

DocumentoImpresso contaParcial(const ContaParcial &conta, const QLocale &locale)
{
    // The job title uses the same form of the table as NVuvavir.
    return montarDocumento(layoutContaParcial(), dadosContaParcial(conta, locale),
                           QStringLiteral("Impressão parcial mesa %1").arg(valorDeExpressao(conta.mesa)));
}
