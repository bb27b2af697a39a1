#include "ticket_cozinha.h"

#include <cmath>

QString valorDeExpressao(const QString &texto)
{
    const QString limpo = texto.trimmed();
    if (limpo.isEmpty())
        return texto;
    for (const QChar c : limpo) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return texto;
    }
    // Leading zeros dropped as text, so no length overflows an integer.
    qsizetype zeros = 0;
    while (zeros < limpo.size() - 1 && limpo.at(zeros) == QLatin1Char('0'))
        ++zeros;
    return limpo.mid(zeros);
}

QString textoDaQuantidade(double qtde, const QLocale &locale)
{
    const double arredondada = std::round(qtde * 1000.0) / 1000.0;
    QLocale semGrupos = locale;
    semGrupos.setNumberOptions(QLocale::OmitGroupSeparator);
    if (arredondada == 0) // no "-0" for a tiny negative
        return semGrupos.toString(0);
    QString t = semGrupos.toString(arredondada, 'f', 3);
    const QString separador = semGrupos.decimalPoint();
    if (t.contains(separador)) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(separador))
            t.chop(separador.size());
    }
    return t;
}

Layout layoutTicketCozinha(bool comObservacao)
{
    const QString arial = QStringLiteral("Arial");
    // "Arial Black" is not installed everywhere (Linux has no metric twin);
    // Arial at the black weight prints the same way where it is missing.
    const FonteLayout fonteTitulo = FonteLayout::emPixels(arial, 19, QFont::Black);
    const FonteLayout fonte12 = FonteLayout::emPixels(arial, 16);
    const Qt::Alignment esquerda = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment centro = Qt::AlignHCenter | Qt::AlignVCenter;

    Layout l;
    l.pagina.largura = 72;
    l.pagina.altura = 100;
    l.pagina.margens = QMarginsF(5, 10, 5, 10);
    l.pagina.alturaInfinita = true;

    BandaLayout titulo{BandaLayout::Tipo::Titulo, 26, {}};
    titulo.itens = {
        ItemLayout::textoEm(QRectF(2, 2, 57, 7), QStringLiteral("PEDIDO MESA - [NVUVAVIR]"), fonteTitulo, esquerda),
        ItemLayout::textoEm(QRectF(1, 12, 47, 6), QStringLiteral("Produto"), fonte12, esquerda),
        ItemLayout::textoEm(QRectF(48, 12, 11, 6), QStringLiteral("Qt"), fonte12, centro),
        ItemLayout::linhaHorizontal(0, 22, l.pagina.larguraUtil()),
    };

    BandaLayout item{BandaLayout::Tipo::Dados, 9, {}};
    item.itens = {
        ItemLayout::textoEm(QRectF(1, 2, 47, 5), QStringLiteral("[produto]"), fonte12, esquerda),
        ItemLayout::textoEm(QRectF(48, 2, 11, 5), QStringLiteral("[qtde]"), fonte12, centro),
    };
    if (comObservacao) {
        // Under the product, across the paper (wrapped, never cut): a long
        // product name pushes it down.
        FonteLayout negrito = fonte12;
        negrito.peso = QFont::Bold;
        item.itens.append(ItemLayout::textoEm(QRectF(1, 7, l.pagina.larguraUtil() - 2, 5), QStringLiteral("OBS: [observacao]"),
                                              negrito, esquerda));
        item.altura += 5;
    }

    BandaLayout rodape{BandaLayout::Tipo::RodapePagina, 6, {}};

    l.bandas = {titulo, item, rodape};
    return l;
}

DadosRelatorio dadosTicketCozinha(const PedidoCozinha &pedido, const QLocale &locale)
{
    DadosRelatorio d;
    d.variaveis.insert(QStringLiteral("NVUVAVIR"), valorDeExpressao(pedido.mesa));
    LinhaDados linha{{QStringLiteral("produto"), pedido.produto}, {QStringLiteral("qtde"), textoDaQuantidade(pedido.qtde, locale)}};
    if (!pedido.observacao.isEmpty())
        linha.insert(QStringLiteral("observacao"), pedido.observacao);
    d.linhas.append(linha);
    return d;
}

DocumentoImpresso ticketCozinha(const PedidoCozinha &pedido, const QLocale &locale)
{
    return montarDocumento(layoutTicketCozinha(!pedido.observacao.isEmpty()), dadosTicketCozinha(pedido, locale),
                           QStringLiteral("Pedido mesa %1").arg(valorDeExpressao(pedido.mesa)));
}

DocumentoImpresso comReimpressao(DocumentoImpresso documento)
{
    if (documento.paginas.isEmpty())
        return documento;
    PaginaImpressa &pagina = documento.paginas.first();
    // The title: the text nearest the top of the first page.
    const ElementoPagina *titulo = nullptr;
    for (const ElementoPagina &e : std::as_const(pagina.elementos)) {
        if (e.tipo == ElementoPagina::Tipo::Texto && (!titulo || e.retangulo.top() < titulo->retangulo.top()))
            titulo = &e;
    }
    if (!titulo)
        return documento;
    // One line of 12 pt (5 mm) half a millimetre under the title; what
    // follows keeps a little less room above it than before, so the thermal
    // printer puts no blank line in between either.
    constexpr double kAltura = 5;
    const double abaixo = titulo->retangulo.bottom();
    const QRectF lugar(titulo->retangulo.left(), abaixo + 0.5, titulo->retangulo.width(), kAltura);
    // Everything below the title moves down to make room; the page grows.
    for (ElementoPagina &e : pagina.elementos) {
        if (e.retangulo.top() >= abaixo)
            e.retangulo.translate(0, kAltura);
    }
    ElementoPagina marca;
    marca.tipo = ElementoPagina::Tipo::Texto;
    marca.retangulo = lugar;
    marca.texto = QStringLiteral("REIMPRESSÃO");
    marca.fonte = FonteLayout::emPixels(QStringLiteral("Arial"), 16, QFont::Bold);
    marca.alinhamento = Qt::AlignLeft | Qt::AlignVCenter;
    pagina.elementos.append(marca);
    pagina.tamanho.setHeight(pagina.tamanho.height() + kAltura);
    return documento;
}
