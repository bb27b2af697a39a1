#include "layout.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>
#include <algorithm>

namespace {

constexpr double kMmPorPolegada = 25.4;
// Text is measured at a printer's resolution, where hinting no longer moves
// glyph advances; the result in mm then holds on every device.
constexpr int kDpiMedida = 1200;

double pxParaMm(double px) { return px * kMmPorPolegada / kDpiMedida; }
double mmParaPx(double mm) { return mm * kDpiMedida / kMmPorPolegada; }

struct Linhas
{
    QStringList textos;
    double alturaLinha = 0; // mm
};

// A band placed at its own origin: its real height and its elements.
struct BandaPronta
{
    double altura = 0;
    QList<ElementoPagina> elementos;
};

class Montagem
{
public:
    Montagem(const Layout &layout, const DadosRelatorio &dados) : m_layout(layout), m_dados(dados)
    {
        const int pontosPorMetro = int(kDpiMedida / 0.0254 + 0.5);
        m_medida.setDotsPerMeterX(pontosPorMetro);
        m_medida.setDotsPerMeterY(pontosPorMetro);
    }

    QList<PaginaImpressa> paginas()
    {
        for (const BandaLayout &b : m_layout.bandas) {
            if (b.tipo == BandaLayout::Tipo::RodapePagina)
                m_rodape.append(preparar(b, {}));
            else if (b.tipo == BandaLayout::Tipo::CabecalhoPagina)
                m_cabecalho.append(preparar(b, {}));
        }
        for (const BandaPronta &b : std::as_const(m_rodape))
            m_alturaRodape += b.altura;

        abrirPagina();
        for (const LinhaDados &linha : m_dados.linhas) {
            for (const BandaLayout &b : m_layout.bandas) {
                if (b.tipo == BandaLayout::Tipo::Dados)
                    colocar(preparar(b, linha));
            }
        }
        fecharPagina();
        return m_paginas;
    }

private:
    Linhas quebrar(const QString &texto, const FonteLayout &fonte, double larguraMm)
    {
        Linhas r;
        const QFont f = fonte.fonte();
        r.alturaLinha = pxParaMm(QFontMetricsF(f, &m_medida).lineSpacing());
        if (texto.isEmpty())
            return r;
        QString t = texto;
        t.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout tl(t, f, &m_medida);
        QTextOption opcao;
        opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        tl.setTextOption(opcao);
        tl.beginLayout();
        for (QTextLine linha = tl.createLine(); linha.isValid(); linha = tl.createLine())
            linha.setLineWidth(mmParaPx(larguraMm));
        tl.endLayout();
        for (int i = 0; i < tl.lineCount(); ++i) {
            const QTextLine linha = tl.lineAt(i);
            QString parte = t.mid(linha.textStart(), linha.textLength());
            while (!parte.isEmpty() && (parte.back().isSpace() || parte.back() == QChar::LineSeparator))
                parte.chop(1);
            r.textos.append(parte);
        }
        return r;
    }

    BandaPronta preparar(const BandaLayout &banda, const LinhaDados &linha)
    {
        struct Medido
        {
            const ItemLayout *item;
            Linhas linhas;
            double crescimento = 0; // mm the box grows
            double deslocamento = 0; // mm the item moves down
        };
        QList<Medido> medidos;
        medidos.reserve(banda.itens.size());
        for (const ItemLayout &item : banda.itens) {
            Medido m{&item, {}};
            if (item.tipo == ItemLayout::Tipo::Texto) {
                const QString texto = substituirVariaveis(item.texto, linha, m_dados.variaveis);
                m.linhas = quebrar(texto, item.fonte, item.retangulo.width());
                m.crescimento = std::max(0.0, m.linhas.textos.size() * m.linhas.alturaLinha - item.retangulo.height());
            }
            medidos.append(m);
        }
        // What lies wholly below a box that grows moves down with it.
        std::stable_sort(medidos.begin(), medidos.end(),
                         [](const Medido &a, const Medido &b) { return a.item->retangulo.top() < b.item->retangulo.top(); });
        double crescimentoBanda = 0;
        for (qsizetype j = 0; j < medidos.size(); ++j) {
            for (qsizetype i = 0; i < j; ++i) {
                if (medidos[i].item->retangulo.bottom() <= medidos[j].item->retangulo.top() + 1e-6)
                    medidos[j].deslocamento = std::max(medidos[j].deslocamento, medidos[i].deslocamento + medidos[i].crescimento);
            }
            crescimentoBanda = std::max(crescimentoBanda, medidos[j].deslocamento + medidos[j].crescimento);
        }

        BandaPronta r;
        r.altura = banda.altura + crescimentoBanda;
        for (const Medido &m : std::as_const(medidos)) {
            const QRectF caixa = m.item->retangulo.translated(0, m.deslocamento);
            if (m.item->tipo == ItemLayout::Tipo::Linha) {
                ElementoPagina e;
                e.tipo = ElementoPagina::Tipo::Preenchimento;
                e.retangulo = QRectF(caixa.x(), caixa.y(), caixa.width(), m.item->espessura);
                r.elementos.append(e);
                continue;
            }
            const double alturaBloco = m.linhas.textos.size() * m.linhas.alturaLinha;
            const double alturaCaixa = caixa.height() + m.crescimento;
            double topo = caixa.y();
            if (m.item->alinhamento & Qt::AlignBottom)
                topo += alturaCaixa - alturaBloco;
            else if (m.item->alinhamento & Qt::AlignVCenter)
                topo += (alturaCaixa - alturaBloco) / 2;
            for (qsizetype k = 0; k < m.linhas.textos.size(); ++k) {
                ElementoPagina e;
                e.retangulo = QRectF(caixa.x(), topo + k * m.linhas.alturaLinha, caixa.width(), m.linhas.alturaLinha);
                e.texto = m.linhas.textos.at(k);
                e.fonte = m.item->fonte;
                e.alinhamento = m.item->alinhamento & Qt::AlignHorizontal_Mask;
                r.elementos.append(e);
            }
        }
        return r;
    }

    void abrirPagina()
    {
        const PaginaLayout &p = m_layout.pagina;
        m_atual = PaginaImpressa{QSizeF(p.largura, p.altura), {}};
        m_y = p.margens.top();
        m_temConteudo = false;
        // The title opens the first page, above the page header.
        if (m_paginas.isEmpty()) {
            for (const BandaLayout &b : m_layout.bandas) {
                if (b.tipo == BandaLayout::Tipo::Titulo) {
                    pintar(preparar(b, {}));
                    m_temConteudo = true;
                }
            }
        }
        for (const BandaPronta &b : std::as_const(m_cabecalho))
            pintar(b);
    }

    void fecharPagina()
    {
        const PaginaLayout &p = m_layout.pagina;
        if (p.alturaInfinita)
            m_atual.tamanho.setHeight(std::max(p.altura, m_y + m_alturaRodape + p.margens.bottom()));
        m_y = m_atual.tamanho.height() - p.margens.bottom() - m_alturaRodape;
        for (const BandaPronta &b : std::as_const(m_rodape))
            pintar(b);
        m_paginas.append(m_atual);
    }

    void colocar(const BandaPronta &banda)
    {
        const PaginaLayout &p = m_layout.pagina;
        const double limite = p.altura - p.margens.bottom() - m_alturaRodape;
        // A band taller than a whole page goes on a fresh page and overflows
        // it rather than opening pages forever.
        if (!p.alturaInfinita && m_temConteudo && m_y + banda.altura > limite + 1e-6) {
            fecharPagina();
            abrirPagina();
        }
        pintar(banda);
        m_temConteudo = true;
    }

    void pintar(const BandaPronta &banda)
    {
        const double x = m_layout.pagina.margens.left();
        for (ElementoPagina e : banda.elementos) {
            e.retangulo.translate(x, m_y);
            m_atual.elementos.append(e);
        }
        m_y += banda.altura;
    }

    const Layout &m_layout;
    const DadosRelatorio &m_dados;
    QImage m_medida{1, 1, QImage::Format_RGB32};
    QList<BandaPronta> m_cabecalho;
    QList<BandaPronta> m_rodape;
    double m_alturaRodape = 0;
    PaginaImpressa m_atual;
    double m_y = 0;
    bool m_temConteudo = false;
    QList<PaginaImpressa> m_paginas;
};

} // namespace

ItemLayout ItemLayout::textoEm(const QRectF &mm, const QString &texto, const FonteLayout &fonte, Qt::Alignment alinhamento)
{
    ItemLayout i;
    i.retangulo = mm;
    i.texto = texto;
    i.fonte = fonte;
    i.alinhamento = alinhamento;
    return i;
}

ItemLayout ItemLayout::linhaHorizontal(double x, double y, double largura, double espessura)
{
    ItemLayout i;
    i.tipo = Tipo::Linha;
    i.retangulo = QRectF(x, y, largura, 0);
    i.espessura = espessura;
    return i;
}

QString substituirVariaveis(const QString &texto, const LinhaDados &linha, const QHash<QString, QString> &variaveis)
{
    QString r;
    r.reserve(texto.size());
    qsizetype i = 0;
    while (i < texto.size()) {
        qsizetype abre = texto.indexOf(QLatin1Char('['), i);
        const qsizetype fecha = abre < 0 ? -1 : texto.indexOf(QLatin1Char(']'), abre + 1);
        if (fecha < 0) {
            r += QStringView(texto).mid(i);
            break;
        }
        // "[[X]" keeps the first bracket as text and substitutes X.
        abre = texto.lastIndexOf(QLatin1Char('['), fecha);
        r += QStringView(texto).mid(i, abre - i);
        const QString nome = texto.mid(abre + 1, fecha - abre - 1);
        if (const auto c = linha.constFind(nome); c != linha.cend())
            r += *c;
        else if (const auto v = variaveis.constFind(nome); v != variaveis.cend())
            r += *v;
        else
            r += QStringView(texto).mid(abre, fecha - abre + 1);
        i = fecha + 1;
    }
    return r;
}

DocumentoImpresso montarDocumento(const Layout &layout, const DadosRelatorio &dados, const QString &titulo)
{
    Montagem m(layout, dados);
    return {titulo, m.paginas()};
}
