#include "layout.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <optional>

namespace {

constexpr double kMmPorPolegada = 25.4;
// Text is measured at a printer's resolution, where hinting no longer moves
// glyph advances; the result in mm then holds on every device.
constexpr int kDpiMedida = 1200;

double pxParaMm(double px) { return px * kMmPorPolegada / kDpiMedida; }
double mmParaPx(double mm) { return mm * kDpiMedida / kMmPorPolegada; }

using Somas = QHash<QString, double>;

// Replaces each "[NOME]" by what resolver(nome) gives (an optional text);
// a name it does not know stays as written.
template <typename Resolver>
QString substituir(const QString &texto, Resolver &&resolver)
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
        if (const std::optional<QString> valor = resolver(texto.mid(abre + 1, fecha - abre - 1)))
            r += *valor;
        else
            r += QStringView(texto).mid(abre, fecha - abre + 1);
        i = fecha + 1;
    }
    return r;
}

// "SUM(CAMPO)" -> "CAMPO"; anything else -> empty.
QString campoDaSoma(const QString &nome)
{
    if (nome.size() > 5 && nome.startsWith(QLatin1String("SUM("), Qt::CaseInsensitive) && nome.endsWith(QLatin1Char(')')))
        return nome.mid(4, nome.size() - 5).trimmed();
    return {};
}

// What a band's texts are filled from.
struct Contexto
{
    const LinhaDados *linha = nullptr;
    const NumerosLinha *numeros = nullptr;
    const Somas *somas = nullptr; // group footers and the summary
};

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

// A prepared band in the order of printing; a group kept together marks, on
// its header, the last band that belongs to it.
struct Bloco
{
    BandaPronta banda;
    qsizetype fimDoGrupo = -1;
};

// A font resolved once per document: building fonts and metrics for every
// text of a long list costs more than laying it out.
struct MedidaFonte
{
    FonteLayout chave;
    QFont fonte;
    QFontMetricsF metricas;
    double alturaLinha; // mm
    QHash<QString, double> larguras = {}; // px, of the one-line texts measured so far
    std::array<double, 0x300> avancos = {}; // px, of single Latin characters; 0: not yet asked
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

        const QList<Bloco> blocos = sequencia();
        abrirPagina();
        for (qsizetype i = 0; i < blocos.size(); ++i) {
            if (blocos[i].fimDoGrupo >= i)
                manterJunto(blocos, i);
            colocar(blocos[i].banda);
        }
        fecharPagina();
        return m_paginas;
    }

private:
    struct Nivel
    {
        bool aberto = false;
        QString chave;
        Somas somas;
        qsizetype cabecalho = -1; // its header's index in the sequence
    };

    // Every band below the page header, prepared, in the order it prints:
    // the groups' headers and footers around the data rows, then the summary.
    QList<Bloco> sequencia()
    {
        const QList<GrupoLayout> &grupos = m_layout.grupos;
        QList<Bloco> blocos;
        QList<Nivel> niveis(grupos.size());
        Somas total;
        LinhaDados ultimaLinha;
        NumerosLinha ultimosNumeros;

        auto fecharDesde = [&](qsizetype primeiro) {
            for (qsizetype g = niveis.size() - 1; g >= primeiro; --g) {
                Nivel &n = niveis[g];
                if (!n.aberto)
                    continue;
                blocos.append({preparar(grupos[g].rodape, {&ultimaLinha, &ultimosNumeros, &n.somas})});
                if (grupos[g].manterJunto)
                    blocos[n.cabecalho].fimDoGrupo = blocos.size() - 1;
                n.aberto = false;
            }
        };

        for (qsizetype i = 0; i < m_dados.linhas.size(); ++i) {
            const LinhaDados &linha = m_dados.linhas.at(i);
            const NumerosLinha numeros = m_dados.numeros.value(i);
            qsizetype mudou = niveis.size();
            for (qsizetype g = 0; g < niveis.size(); ++g) {
                if (!niveis[g].aberto || niveis[g].chave != chave(linha, numeros, grupos[g].campo)) {
                    mudou = g;
                    break;
                }
            }
            fecharDesde(mudou);
            for (qsizetype g = mudou; g < niveis.size(); ++g) {
                niveis[g] = {true, chave(linha, numeros, grupos[g].campo), {}, blocos.size()};
                blocos.append({preparar(grupos[g].cabecalho, {&linha, &numeros, nullptr})});
            }
            for (auto v = numeros.cbegin(); v != numeros.cend(); ++v) {
                for (Nivel &n : niveis)
                    n.somas[v.key()] += v.value();
                total[v.key()] += v.value();
            }
            for (const BandaLayout &b : m_layout.bandas) {
                if (b.tipo == BandaLayout::Tipo::Dados)
                    blocos.append({preparar(b, {&linha, &numeros, nullptr})});
            }
            ultimaLinha = linha;
            ultimosNumeros = numeros;
        }
        fecharDesde(0);
        for (const BandaLayout &b : m_layout.bandas) {
            if (b.tipo == BandaLayout::Tipo::Resumo)
                blocos.append({preparar(b, {&ultimaLinha, &ultimosNumeros, &total})});
        }
        return blocos;
    }

    QString chave(const LinhaDados &linha, const NumerosLinha &numeros, const QString &campo) const
    {
        if (const auto t = linha.constFind(campo); t != linha.cend())
            return *t;
        if (const auto n = numeros.constFind(campo); n != numeros.cend())
            return textoDoNumero(*n, m_dados.locale);
        return {};
    }

    QString texto(const ItemLayout &item, const Contexto &c) const
    {
        const LinhaDados vazia;
        const NumerosLinha semNumeros;
        const LinhaDados &linha = c.linha ? *c.linha : vazia;
        const NumerosLinha &numeros = c.numeros ? *c.numeros : semNumeros;
        auto numero = [&](double v) {
            return item.formato.isEmpty() ? textoDoNumero(v, m_dados.locale) : formatarNumero(item.formato, v, m_dados.locale);
        };
        return substituir(item.texto, [&](const QString &nome) -> std::optional<QString> {
            if (c.somas) {
                const QString campo = campoDaSoma(nome);
                // A field with no number in the group is no sum: it shows as written.
                if (const auto s = c.somas->constFind(campo); !campo.isEmpty() && s != c.somas->cend())
                    return numero(*s);
            }
            const auto n = numeros.constFind(nome);
            if (n != numeros.cend() && !item.formato.isEmpty())
                return numero(*n);
            if (const auto t = linha.constFind(nome); t != linha.cend())
                return *t;
            if (n != numeros.cend())
                return numero(*n);
            if (const auto v = m_dados.variaveis.constFind(nome); v != m_dados.variaveis.cend())
                return *v;
            return std::nullopt;
        });
    }

    MedidaFonte &medida(const FonteLayout &fonte)
    {
        for (MedidaFonte &m : m_fontes) {
            if (m.chave.familia == fonte.familia && m.chave.pontos == fonte.pontos && m.chave.peso == fonte.peso)
                return m;
        }
        const QFont f = fonte.fonte();
        const QFontMetricsF metricas(f, &m_medida);
        return m_fontes.emplace_back(MedidaFonte{fonte, f, metricas, pxParaMm(metricas.lineSpacing())});
    }

    Linhas quebrar(const QString &texto, const FonteLayout &fonte, double larguraMm)
    {
        Linhas r;
        const MedidaFonte &m = medida(fonte);
        r.alturaLinha = m.alturaLinha;
        if (texto.isEmpty())
            return r;
        QString t = texto;
        t.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout tl(t, m.fonte, &m_medida);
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

    // Values repeat down a list (quantities, prices, names): each text is
    // shaped once per font.
    static double largura(MedidaFonte &m, const QString &texto)
    {
        if (const auto w = m.larguras.constFind(texto); w != m.larguras.cend())
            return *w;
        return *m.larguras.insert(texto, m.metricas.horizontalAdvance(texto));
    }

    // The sum of the characters' own advances, without shaping; -1 for text
    // beyond Latin, where that says little. Kerning makes Latin text a
    // little narrower than this, never by a tenth.
    static double estimativa(MedidaFonte &m, QStringView texto)
    {
        double soma = 0;
        for (const QChar c : texto) {
            if (c.unicode() >= m.avancos.size())
                return -1;
            double &a = m.avancos[c.unicode()];
            if (a == 0)
                a = m.metricas.horizontalAdvance(c);
            soma += a;
        }
        return soma;
    }

    // Shapes the text only when its estimate is too close to tell.
    static bool cabe(MedidaFonte &m, const QString &texto, double larguraPx)
    {
        const double e = estimativa(m, texto);
        if (e >= 0 && e <= 0.9 * larguraPx)
            return true;
        if (e >= 0 && 0.9 * e > larguraPx)
            return false;
        return largura(m, texto) <= larguraPx;
    }

    // The longest start of texto that fits in larguraPx with "…" after it.
    // Character advances find the cut in Latin text, a search on the shaped
    // text elsewhere; the shaped text has the final say.
    static QString cortar(MedidaFonte &m, const QString &texto, double larguraPx)
    {
        const QString reticencias(QChar(0x2026));
        auto inicio = [&](qsizetype pos) {
            // Never between the halves of a surrogate pair.
            if (pos > 0 && pos < texto.size() && texto.at(pos).isLowSurrogate())
                --pos;
            QString r = texto.left(pos);
            while (!r.isEmpty() && r.back().isSpace())
                r.chop(1);
            return r + reticencias;
        };
        auto cabeAte = [&](qsizetype pos) { return m.metricas.horizontalAdvance(inicio(pos)) <= larguraPx; };

        qsizetype pos = 0;
        if (estimativa(m, texto) >= 0) {
            const double limite = larguraPx - largura(m, reticencias);
            for (double x = 0; pos < texto.size() && x + m.avancos[texto.at(pos).unicode()] <= limite; ++pos)
                x += m.avancos[texto.at(pos).unicode()];
        } else {
            qsizetype ate = texto.size() - 1;
            while (pos < ate) {
                const qsizetype meio = (pos + ate + 1) / 2;
                if (cabeAte(meio))
                    pos = meio;
                else
                    ate = meio - 1;
            }
        }
        while (pos > 0 && !cabeAte(pos))
            --pos;
        return inicio(pos);
    }

    // One line that never wraps: cut with "…", or in a smaller type, to fit
    // its box. *fonte is the font the line is drawn in.
    Linhas umaLinha(const QString &texto, FonteLayout *fonte, double larguraMm, ItemLayout::Ajuste ajuste)
    {
        Linhas r;
        MedidaFonte &m = medida(*fonte);
        r.alturaLinha = m.alturaLinha;
        if (texto.isEmpty())
            return r;
        QString t = texto;
        t.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const double larguraPx = mmParaPx(larguraMm);
        if (cabe(m, t, larguraPx)) {
            r.textos.append(t);
            return r;
        }
        if (ajuste == ItemLayout::Ajuste::Cortar) {
            t = cortar(m, t, larguraPx);
        } else {
            // Unhinted advances grow with the size, so the ratio lands close;
            // quarter points keep the fonts of a document few.
            FonteLayout menor = *fonte;
            menor.pontos = std::floor(fonte->pontos * larguraPx / largura(m, t) * 4) / 4;
            while (menor.pontos > 1 && largura(medida(menor), t) > larguraPx)
                menor.pontos -= 0.25;
            *fonte = menor;
        }
        r.textos.append(t);
        return r;
    }

    BandaPronta preparar(const BandaLayout &banda, const Contexto &contexto)
    {
        struct Medido
        {
            const ItemLayout *item;
            Linhas linhas;
            double crescimento = 0; // mm the box grows
            double deslocamento = 0; // mm the item moves down
            FonteLayout fonte = item->fonte; // smaller when an amount is fitted to its box
        };
        QList<Medido> medidos;
        medidos.reserve(banda.itens.size());
        for (const ItemLayout &item : banda.itens) {
            Medido m{&item, {}};
            if (item.tipo == ItemLayout::Tipo::Texto) {
                const QString t = texto(item, contexto);
                if (item.ajuste == ItemLayout::Ajuste::Quebrar) {
                    m.linhas = quebrar(t, item.fonte, item.retangulo.width());
                    m.crescimento = std::max(0.0, m.linhas.textos.size() * m.linhas.alturaLinha - item.retangulo.height());
                } else {
                    m.linhas = umaLinha(t, &m.fonte, item.retangulo.width(), item.ajuste);
                }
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
                e.fonte = m.fonte;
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

    double limite() const
    {
        const PaginaLayout &p = m_layout.pagina;
        return p.altura - p.margens.bottom() - m_alturaRodape;
    }

    // A group kept together that does not fit in what is left of the page
    // starts the next one.
    void manterJunto(const QList<Bloco> &blocos, qsizetype inicio)
    {
        if (m_layout.pagina.alturaInfinita || !m_temConteudo)
            return;
        double altura = 0;
        for (qsizetype i = inicio; i <= blocos[inicio].fimDoGrupo; ++i)
            altura += blocos[i].banda.altura;
        if (m_y + altura > limite() + 1e-6) {
            fecharPagina();
            abrirPagina();
        }
    }

    void colocar(const BandaPronta &banda)
    {
        const PaginaLayout &p = m_layout.pagina;
        // A band taller than a whole page goes on a fresh page and overflows
        // it rather than opening pages forever.
        if (!p.alturaInfinita && m_temConteudo && m_y + banda.altura > limite() + 1e-6) {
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
    std::deque<MedidaFonte> m_fontes; // references stay valid as it grows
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
    return substituir(texto, [&](const QString &nome) -> std::optional<QString> {
        if (const auto c = linha.constFind(nome); c != linha.cend())
            return *c;
        if (const auto v = variaveis.constFind(nome); v != variaveis.cend())
            return *v;
        return std::nullopt;
    });
}

void DadosRelatorio::adicionarLinha(const LinhaDados &textos, const NumerosLinha &valores)
{
    numeros.resize(linhas.size());
    linhas.append(textos);
    numeros.append(valores);
}

namespace {

// v rounded to casas decimals as it reads in decimal: from its 15
// significant digits, halves away from zero. 0.35 * 29.9 is stored as
// 10.46499999...; on paper it is 10.465 and its total 10,47.
double arredondarDecimal(double v, int casas)
{
    if (!std::isfinite(v) || v == 0)
        return v;
    const QByteArray e = QByteArray::number(std::abs(v), 'e', 14); // "d.dddddddddddddde+XX"
    QByteArray digitos = e.left(1) + e.mid(2, 14);
    int expoente = e.mid(e.indexOf('e') + 1).toInt();
    const qsizetype corte = expoente + 1 + qsizetype(casas); // digits kept
    if (corte < 0)
        return 0;
    if (corte >= digitos.size())
        return v;
    const bool sobe = digitos.at(corte) >= '5';
    digitos.truncate(corte);
    if (sobe) {
        qsizetype i = digitos.size() - 1;
        while (i >= 0 && digitos.at(i) == '9')
            digitos[i--] = '0';
        if (i >= 0) {
            ++digitos[i];
        } else {
            digitos.prepend('1');
            ++expoente;
        }
    }
    if (digitos.isEmpty())
        return 0;
    const double r = (digitos + 'e' + QByteArray::number(expoente - int(digitos.size() - 1))).toDouble();
    return r == 0 ? 0 : std::copysign(r, v); // never -0
}

} // namespace

QString formatarNumero(const QString &formato, double valor, const QLocale &locale)
{
    QString r;
    bool convertido = false;
    qsizetype i = 0;
    while (i < formato.size()) {
        const qsizetype pct = formato.indexOf(QLatin1Char('%'), i);
        if (pct < 0 || pct + 1 >= formato.size()) {
            r += QStringView(formato).mid(i);
            break;
        }
        r += QStringView(formato).mid(i, pct - i);
        if (formato.at(pct + 1) == QLatin1Char('%')) {
            r += QLatin1Char('%');
            i = pct + 2;
            continue;
        }
        // %[-][W][.P]C
        qsizetype k = pct + 1;
        const bool esquerda = formato.at(k) == QLatin1Char('-');
        if (esquerda)
            ++k;
        auto inteiro = [&](int &n) {
            const qsizetype comeco = k;
            while (k < formato.size() && formato.at(k).isDigit() && k - comeco < 2)
                n = n * 10 + formato.at(k++).digitValue();
            return k > comeco;
        };
        int largura = 0;
        int casas = 2;
        inteiro(largura);
        if (k < formato.size() && formato.at(k) == QLatin1Char('.')) {
            ++k;
            casas = 0;
            if (!inteiro(casas))
                return formato;
        }
        if (k >= formato.size() || convertido)
            return formato;
        QLocale l = locale;
        switch (formato.at(k).toLower().unicode()) {
        case 'n':
            l.setNumberOptions(l.numberOptions() & ~QLocale::OmitGroupSeparator);
            break;
        case 'f':
            l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
            break;
        case 'd':
            l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
            casas = 0;
            break;
        default:
            return formato;
        }
        const QString numero = l.toString(arredondarDecimal(valor, casas), 'f', casas);
        r += esquerda ? numero.leftJustified(largura) : numero.rightJustified(largura);
        convertido = true;
        i = k + 1;
    }
    return convertido ? r : formato;
}

QString textoDoNumero(double valor, const QLocale &locale)
{
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    if (valor == 0) // no "-0"
        return l.toString(0);
    return l.toString(valor, 'g', 15);
}

DocumentoImpresso montarDocumento(const Layout &layout, const DadosRelatorio &dados, const QString &titulo)
{
    Montagem m(layout, dados);
    DocumentoImpresso documento;
    documento.titulo = titulo;
    documento.paginas = m.paginas();
    return documento;
}
