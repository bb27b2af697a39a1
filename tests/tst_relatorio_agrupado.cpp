// Grouped reports (group bands and their sums, the summary band, one-line
// items) and the partial bill built on them.
#include "conta_parcial.h"
#include "layout.h"
#include "servico_impressao.h"

#include <QFontMetricsF>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

namespace {

// Brazilian Portuguese: '.' groups thousands and ',' separates decimals. 1234.5 with two places
// prints "1.234,50".
const QLocale kPtBR(QLocale::Portuguese, QLocale::Brazil);
const Qt::Alignment kTopo = Qt::AlignLeft | Qt::AlignTop;

// Collects every text element whose text matches exactly, in element order. Fill elements never
// match.
QList<ElementoPagina> textos(const PaginaImpressa &p, const QString &texto)
{
    QList<ElementoPagina> r;
    for (const ElementoPagina &e : p.elementos) {
        if (e.tipo == ElementoPagina::Tipo::Texto && e.texto == texto)
            r.append(e);
    }
    return r;
}

// Warns when the text is missing or repeated, but still returns the first match. With no match it
// returns a default element, so the caller's comparison fails visibly.
ElementoPagina unico(const PaginaImpressa &p, const QString &texto)
{
    const QList<ElementoPagina> r = textos(p, texto);
    if (r.size() != 1)
        qWarning("\"%s\" aparece %lld vezes", qUtf8Printable(texto), qlonglong(r.size()));
    return r.value(0);
}

// Width of a one-line text in mm, measured as the layout measures it.
double larguraMm(const QString &texto, const FonteLayout &fonte)
{
    // 1200 dpi is 1200 / 0.0254 ≈ 47244.1 dots per metre, rounded to 47244 by the +0.5. The
    // advance in those dots times 25.4 / 1200 gives millimetres: 600 dots is 12.7 mm.
    QImage medida(1, 1, QImage::Format_RGB32);
    medida.setDotsPerMeterX(int(1200 / 0.0254 + 0.5));
    medida.setDotsPerMeterY(int(1200 / 0.0254 + 0.5));
    return QFontMetricsF(fonte.fonte(), &medida).horizontalAdvance(texto) * 25.4 / 1200;
}

// Every text of the document as "text@page", in reading order.
QString sequencia(const DocumentoImpresso &doc)
{
    QStringList r;
    for (qsizetype p = 0; p < doc.paginas.size(); ++p) {
        QList<ElementoPagina> elementos = doc.paginas.at(p).elementos;
        // A stable sort by top edge, so texts in the same band keep the order in which the layout
        // added them.
        std::stable_sort(elementos.begin(), elementos.end(), [](const ElementoPagina &a, const ElementoPagina &b) {
            return a.retangulo.top() < b.retangulo.top();
        });
        for (const ElementoPagina &e : std::as_const(elementos)) {
            if (e.tipo == ElementoPagina::Tipo::Texto)
                r.append(QStringLiteral("%1@%2").arg(e.texto).arg(p + 1));
        }
    }
    return r.join(QLatin1Char('|'));
}

// A data band of the given height with one text item 90 × 5 mm at its top-left corner.
BandaLayout banda(double altura, const QString &texto)
{
    return {BandaLayout::Tipo::Dados, altura, {ItemLayout::textoEm(QRectF(0, 0, 90, 5), texto, {}, kTopo)}};
}

// One group by K: header "G <key> <first row>", rows "<N> <V>", footer
// "S <last row> <group sum>", summary "T <sum of all>".
Layout layoutDeGrupos(bool infinita, bool manterJunto)
{
    // A page of 100 × 60 mm with 5 mm margins; infinita decides whether the page grows or breaks.
    Layout l;
    l.pagina = {100, 60, QMarginsF(5, 5, 5, 5), infinita};
    BandaLayout rodape = banda(10, QStringLiteral("S [N] [SUM(V)]"));
    rodape.itens[0].formato = QStringLiteral("%2.2n");
    // One group on field K, with a header band, a footer band and the keep-together flag.
    l.grupos = {{QStringLiteral("K"), banda(10, QStringLiteral("G [K] [N]")), rodape, manterJunto}};
    BandaLayout resumo = banda(10, QStringLiteral("T [SUM(V)]"));
    resumo.tipo = BandaLayout::Tipo::Resumo;
    resumo.itens[0].formato = QStringLiteral("%2.2n");
    // The summary band is listed before the data band, yet the expected output prints it last. Its
    // type, not its place in the list, decides where it goes.
    l.bandas = {resumo, banda(10, QStringLiteral("[N] [V]"))};
    return l;
}

// Rows "K=V,K=V...": key and value; N is r1, r2...
DadosRelatorio linhasDeGrupos(const QString &linhas)
{
    // Splits the rows on ',' and each row on '='. K is the text before '=', V the number after it,
    // and N counts r1, r2... "=1" gives an empty key.
    DadosRelatorio d;
    d.locale = kPtBR;
    int n = 0;
    for (const QString &par : linhas.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList kv = par.split(QLatin1Char('='));
        d.adicionarLinha({{QStringLiteral("K"), kv.at(0)}, {QStringLiteral("N"), QStringLiteral("r%1").arg(++n)}},
                         {{QStringLiteral("V"), kv.at(1).toDouble()}});
    }
    return d;
}

ItemConta item(const QString &produto, double qtde, double total, std::optional<int> pad)
{
    return {produto, qtde, total, pad};
}

// The program's output, or a null string when it cannot run.
QString executar(const QString &programa, const QStringList &argumentos)
{
    // Waits up to 30 s. A timeout, crash or non-zero code gives a null string, which makes the
    // caller's comparison fail.
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TstRelatorioAgrupado : public QObject
{
    Q_OBJECT

private slots:
    // --- numbers -------------------------------------------------------------

    void formatarNumero_data()
    {
        // printf-like formats: %n groups thousands and %f does not. Width pads to the right, or to
        // the left with '-'; the default is two decimal places.
        QTest::addColumn<QString>("formato");
        QTest::addColumn<double>("valor");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("texto");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("milhar e centavos") << "%2.2n" << 1234.5 << kPtBR << "1.234,50";
        QTest::newRow("milhões") << "%2.2n" << 1234567.891 << kPtBR << "1.234.567,89";
        // 0.1 + 0.2 is 0.30000000000000004 in binary, and it prints as "0,30".
        QTest::newRow("soma binária") << "%2.2n" << 0.1 + 0.2 << kPtBR << "0,30";
        QTest::newRow("negativo") << "%2.2n" << -1234.5 << kPtBR << "-1.234,50";
        // -0.001 rounds to zero, and the result carries no minus sign.
        QTest::newRow("zero negativo por arredondamento") << "%2.2n" << -0.001 << kPtBR << "0,00";
        QTest::newRow("en_US") << "%2.2n" << 1234.5 << us << "1,234.50";
        QTest::newRow("largura à direita") << "%8.2n" << 5.0 << kPtBR << "    5,00";
        QTest::newRow("largura à esquerda") << "%-8.2n|" << 5.0 << kPtBR << "5,00    |";
        QTest::newRow("casas por omissão") << "%n" << 2.0 << kPtBR << "2,00";
        QTest::newRow("sem casas") << "%.0n" << 1234.4 << kPtBR << "1.234";
        QTest::newRow("f sem milhar") << "%2.2f" << 1234.5 << kPtBR << "1234,50";
        // 0.35 × 29.9 is 10.465 as read, slightly less in binary. It must still round up to
        // "10,47", and -2.675 likewise to "-2,68".
        QTest::newRow("meio centavo como se lê") << "%2.2n" << 0.35 * 29.9 << kPtBR << "10,47";
        QTest::newRow("meio centavo negativo") << "%2.2n" << -2.675 << kPtBR << "-2,68";
        // Rounding carries into a new thousands group: 999.995 becomes "1.000,00".
        QTest::newRow("vai um até o milhar") << "%2.2n" << 999.995 << kPtBR << "1.000,00";
        QTest::newRow("abaixo do meio") << "%2.2n" << 2.67499 << kPtBR << "2,67";
        QTest::newRow("d arredonda") << "%d" << 2.5 << kPtBR << "3";
        QTest::newRow("texto em volta") << "R$ %2.2n!" << 1234.5 << kPtBR << "R$ 1.234,50!";
        QTest::newRow("por cento") << "%2.1f%%" << 12.34 << kPtBR << "12,3%";
        // An unknown conversion, no conversion, two conversions or a lone '%' all return the
        // format unchanged.
        QTest::newRow("conversão desconhecida") << "%2.2x" << 1.0 << kPtBR << "%2.2x";
        QTest::newRow("sem conversão") << "total" << 1.0 << kPtBR << "total";
        QTest::newRow("duas conversões") << "%n %n" << 1.0 << kPtBR << "%n %n";
        QTest::newRow("por cento solto") << "%" << 1.0 << kPtBR << "%";
    }
    void formatarNumero()
    {
        QFETCH(QString, formato);
        QFETCH(double, valor);
        QFETCH(QLocale, locale);
        QFETCH(QString, texto);
        QCOMPARE(::formatarNumero(formato, valor, locale), texto);
    }

    // The plain number text: decimal comma, no thousands separator and no trailing zeros.
    void textoDoNumero_data()
    {
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("texto");
        QTest::newRow("inteiro") << 10.0 << "10";
        // The binary error is gone, giving "0,3", and -0.0 prints as "0" without a sign.
        QTest::newRow("soma binária") << 0.1 + 0.2 << "0,3";
        QTest::newRow("sem milhar") << 1234.5 << "1234,5";
        QTest::newRow("casas do produto") << 1.66167 << "1,66167";
        QTest::newRow("negativo") << -2.5 << "-2,5";
        QTest::newRow("zero negativo") << -0.0 << "0";
    }
    void textoDoNumero()
    {
        QFETCH(double, valor);
        QFETCH(QString, texto);
        QCOMPARE(::textoDoNumero(valor, kPtBR), texto);
    }

    // --- groups ----------------------------------------------------------------

    void grupos_data()
    {
        // On an infinite page every text is on page 1. Group bands print the header with the first
        // row's N and the footer with the last row's N and the group sum; the summary prints the
        // sum of all rows.
        QTest::addColumn<QString>("linhas");
        QTest::addColumn<QString>("impresso");
        QTest::newRow("um grupo")
            << "A=1,A=2" << "G A r1@1|r1 1@1|r2 2@1|S r2 3,00@1|T 3,00@1";
        // A group ends whenever K differs from the previous row, not once per distinct key: A, B,
        // A gives three groups.
        QTest::newRow("chave que volta abre outro grupo")
            << "A=1,B=2,A=3" << "G A r1@1|r1 1@1|S r1 1,00@1|G B r2@1|r2 2@1|S r2 2,00@1|G A r3@1|r3 3@1|S r3 3,00@1|T 6,00@1";
        QTest::newRow("centavos somados como números") << "A=0.1,A=0.2" << "G A r1@1|r1 0,1@1|r2 0,2@1|S r2 0,30@1|T 0,30@1";
        QTest::newRow("milhar") << "A=1234.5,B=0.25" << "G A r1@1|r1 1234,5@1|S r1 1.234,50@1|G B r2@1|r2 0,25@1|S r2 0,25@1|T 1.234,75@1";
        // The empty key and "0" are different keys, so two groups are printed.
        QTest::newRow("vazia e zero são chaves diferentes") << "=1,0=2" << "G  r1@1|r1 1@1|S r1 1,00@1|G 0 r2@1|r2 2@1|S r2 2,00@1|T 3,00@1";
    }
    void grupos()
    {
        QFETCH(QString, linhas);
        QFETCH(QString, impresso);
        const DocumentoImpresso doc = montarDocumento(layoutDeGrupos(true, false), linhasDeGrupos(linhas));
        QCOMPARE(doc.paginas.size(), 1);
        QCOMPARE(sequencia(doc), impresso);
    }

    void somaDeCampoSemNumeroFicaComoEscrita()
    {
        // A sum over a field that holds text only would print a made-up 0.
        Layout l = layoutDeGrupos(true, false);
        // N holds texts such as "r1", so the sum placeholder stays as written instead of printing
        // 0.
        l.grupos[0].rodape.itens[0].texto = QStringLiteral("S [SUM(N)]");
        QCOMPARE(sequencia(montarDocumento(l, linhasDeGrupos(QStringLiteral("A=1")))), QStringLiteral("G A r1@1|r1 1@1|S [SUM(N)]@1|T 1,00@1"));
    }

    // Two levels, P outside K. Rows (1,B) and (2,B) share K = B but fall into separate inner
    // groups because P changed. The sums show it: fim A 3 = 1 + 2, fim 1 7 = 1 + 2 + 4.
    void gruposAninhados()
    {
        // An inner group ends where its outer one does, even on the same key.
        Layout l;
        l.pagina = {100, 60, QMarginsF(5, 5, 5, 5), true};
        BandaLayout somaP = banda(5, QStringLiteral("fim [P] [SUM(V)]"));
        BandaLayout somaK = banda(5, QStringLiteral("fim [K] [SUM(V)]"));
        l.grupos = {{QStringLiteral("P"), banda(5, QStringLiteral("P[P]")), somaP, false},
                    {QStringLiteral("K"), banda(5, QStringLiteral("K[K]")), somaK, false}};
        l.bandas = {banda(5, QStringLiteral("[V]"))};
        const QList<std::tuple<QString, QString, double>> linhas{
            {QStringLiteral("1"), QStringLiteral("A"), 1}, {QStringLiteral("1"), QStringLiteral("A"), 2},
            {QStringLiteral("1"), QStringLiteral("B"), 4}, {QStringLiteral("2"), QStringLiteral("B"), 8}};
        DadosRelatorio d;
        for (const auto &[p, k, v] : linhas)
            d.adicionarLinha({{QStringLiteral("P"), p}, {QStringLiteral("K"), k}}, {{QStringLiteral("V"), v}});
        QCOMPARE(sequencia(montarDocumento(l, d)),
                 QStringLiteral("P1@1|KA@1|1@1|2@1|fim A 3@1|KB@1|4@1|fim B 4@1|fim 1 7@1|P2@1|KB@1|8@1|fim B 8@1|fim 2 8@1"));
    }

    void grupoMantidoJunto_data()
    {
        // Page 100 x 60, margins 5: 50 mm for bands of 10 mm each; a group of
        // n rows is n + 2 bands.
        QTest::addColumn<bool>("manterJunto");
        QTest::addColumn<QString>("linhas");
        QTest::addColumn<QString>("impresso");
        // Five 10 mm bands fit on each page. Group A takes 4 (header, two rows, footer), leaving
        // 10 mm. Group B needs 3 bands = 30 mm, so it moves whole to page 2.
        QTest::newRow("não cabe no resto: vai inteiro para a próxima")
            << true << "A=1,A=2,B=3"
            << "G A r1@1|r1 1@1|r2 2@1|S r2 3,00@1|G B r3@2|r3 3@2|S r3 3,00@2|T 6,00@2";
        // Without keep-together, B's header fills the last 10 mm of page 1, and its row follows on
        // page 2.
        QTest::newRow("sem manter junto: parte onde acaba a página")
            << false << "A=1,A=2,B=3"
            << "G A r1@1|r1 1@1|r2 2@1|S r2 3,00@1|G B r3@1|r3 3@2|S r3 3,00@2|T 6,00@2";
        // Group B needs 7 bands = 70 mm, more than a page. It still starts on a fresh page 2:
        // header plus r2..r5 fill it, and r6, the footer and the summary go to page 3.
        QTest::newRow("maior que a página: começa em outra e parte")
            << true << "A=1,B=1,B=2,B=3,B=4,B=5"
            << "G A r1@1|r1 1@1|S r1 1,00@1|G B r2@2|r2 1@2|r3 2@2|r4 3@2|r5 4@2|r6 5@3|S r6 15,00@3|T 16,00@3";
    }
    void grupoMantidoJunto()
    {
        QFETCH(bool, manterJunto);
        QFETCH(QString, linhas);
        QFETCH(QString, impresso);
        QCOMPARE(sequencia(montarDocumento(layoutDeGrupos(false, manterJunto), linhasDeGrupos(linhas))), impresso);
    }

    void resumoLogoAposOConteudo_data()
    {
        QTest::addColumn<int>("linhas");
        QTest::addColumn<double>("altura");
        // 5 + 3 rows of 10 + summary 10 + page footer 6 + 5 = 56 < 60
        QTest::newRow("página mínima") << 3 << 60.0;
        QTest::newRow("página cresce") << 8 << 5 + 80 + 10 + 6 + 5.0;
    }
    // Three rows need 5 + 30 + 10 + 6 + 5 = 56 mm, so the page keeps its 60 mm. Eight rows need 5
    // + 80 + 10 + 6 + 5 = 106 mm, and the single page grows to that.
    void resumoLogoAposOConteudo()
    {
        QFETCH(int, linhas);
        QFETCH(double, altura);
        Layout l;
        l.pagina = {100, 60, QMarginsF(5, 5, 5, 5), true};
        BandaLayout resumo = banda(10, QStringLiteral("total"));
        resumo.tipo = BandaLayout::Tipo::Resumo;
        BandaLayout rodape = banda(6, QStringLiteral("rodapé"));
        rodape.tipo = BandaLayout::Tipo::RodapePagina;
        l.bandas = {resumo, rodape, banda(10, QStringLiteral("linha [N]"))};
        DadosRelatorio d;
        for (int i = 1; i <= linhas; ++i)
            d.adicionarLinha({{QStringLiteral("N"), QString::number(i)}});
        const DocumentoImpresso doc = montarDocumento(l, d);
        QCOMPARE(doc.paginas.size(), 1);
        const PaginaImpressa &pg = doc.paginas[0];
        QCOMPARE(pg.tamanho.height(), altura);
        // The summary sits right under the last row, one 10 mm band lower, not pushed to the page
        // bottom.
        QCOMPARE(unico(pg, QStringLiteral("total")).retangulo.top(), unico(pg, QStringLiteral("linha %1").arg(linhas)).retangulo.top() + 10);
        // The page footer ends at the bottom margin: the height minus 5 mm of margin minus its own
        // 6 mm.
        QCOMPARE(unico(pg, QStringLiteral("rodapé")).retangulo.top(), altura - 5 - 6);
    }

    void umaLinhaNaoCresce_data()
    {
        QTest::addColumn<int>("ajuste");
        QTest::addColumn<QString>("texto");
        const QString nome = QStringLiteral("FILÉ À PARMEGIANA COM ARROZ BRANCO FEIJÃO TROPEIRO E BATATAS FRITAS");
        QTest::newRow("cortar: nome longo") << int(ItemLayout::Ajuste::Cortar) << nome;
        QTest::newRow("cortar: fora do latim") << int(ItemLayout::Ajuste::Cortar)
                                                << QStringLiteral("ΜΠΎΡΑ 🍺🍺 ΜΕΓΆΛΗ ΚΑΙ ΚΡΎΑ ΜΕ ΠΑΓΆΚΙΑ 🍺🍺🍺🍺🍺");
        QTest::newRow("cortar: quebra de linha") << int(ItemLayout::Ajuste::Cortar) << QStringLiteral("A\nB");
        QTest::newRow("reduzir: valor longo") << int(ItemLayout::Ajuste::Reduzir) << QStringLiteral("R$ 123.456.789,01");
        QTest::newRow("reduzir: cabe") << int(ItemLayout::Ajuste::Reduzir) << QStringLiteral("R$ 1,00");
    }
    // One 15 × 6 mm box in 8 pt Arial. Cortar keeps the size and cuts the text; Reduzir keeps
    // every character and lowers the point size only when the text does not fit.
    void umaLinhaNaoCresce()
    {
        QFETCH(int, ajuste);
        QFETCH(QString, texto);
        const FonteLayout fonte{QStringLiteral("Arial"), 8, QFont::Normal};
        const double caixa = 15;
        Layout l;
        l.pagina = {72, 100, QMarginsF(5, 10, 5, 10), true};
        ItemLayout i = ItemLayout::textoEm(QRectF(0, 0, caixa, 6), QStringLiteral("[T]"), fonte);
        i.ajuste = ItemLayout::Ajuste(ajuste);
        l.bandas = {{BandaLayout::Tipo::Dados, 6, {i}}, banda(6, QStringLiteral("depois"))};
        DadosRelatorio d;
        d.adicionarLinha({{QStringLiteral("T"), texto}});
        const PaginaImpressa pg = montarDocumento(l, d).paginas.value(0);

        // Every element except the band that follows must be the single element of the [T] line.
        QList<ElementoPagina> linha;
        for (const ElementoPagina &e : pg.elementos) {
            if (e.texto != QLatin1String("depois"))
                linha.append(e);
        }
        QCOMPARE(linha.size(), 1);
        const ElementoPagina &e = linha[0];
        // "depois" starts at the 10 mm top margin plus 6 mm, proving the first band did not grow.
        QCOMPARE(unico(pg, QStringLiteral("depois")).retangulo.top(), 10 + 6.0); // the band kept its 6 mm
        QVERIFY2(larguraMm(e.texto, e.fonte) <= caixa + 1e-6, qPrintable(e.texto));
        // Line breaks count as spaces when deciding whether the text fits in one line.
        const QString emUmaLinha = QString(texto).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const bool cabia = larguraMm(emUmaLinha, fonte) <= caixa;
        // Cut text keeps 8 pt and ends with the ellipsis U+2026, and what comes before it is a
        // prefix of the one-line text. Text that fits is left whole.
        if (i.ajuste == ItemLayout::Ajuste::Cortar) {
            QCOMPARE(e.fonte.pontos, 8.0);
            QCOMPARE(e.texto == emUmaLinha, cabia);
            if (!cabia) {
                QVERIFY(e.texto.endsWith(QChar(0x2026)));
                QVERIFY(emUmaLinha.startsWith(e.texto.chopped(1)));
            }
        } else {
            // Reduced text shrinks only when it does not fit, and never below 4 pt.
            QCOMPARE(e.texto, texto); // never a digit lost
            QCOMPARE(e.fonte.pontos < 8, !cabia);
            QVERIFY(e.fonte.pontos >= 4); // as large as fits, not shrunk to nothing
        }
    }

    // --- the partial bill ------------------------------------------------------

    void geometriaDaConta()
    {
        // Table "007" prints as "7". Each item gives product, quantity, total and pad.
        const ContaParcial conta{QStringLiteral("007"), QStringLiteral("13,00"),
                                 {item(QStringLiteral("PÃO"), 2, 10, 118), item(QStringLiteral("CAFÉ"), 1, 3, 121)}};
        const DocumentoImpresso doc = contaParcial(conta, kPtBR);
        QCOMPARE(doc.paginas.size(), 1);
        const PaginaImpressa &pg = doc.paginas[0];
        // The content ends at 74 + 5 + 10 = 89 mm, so 120 mm is the page's own height, not grown.
        QCOMPARE(pg.tamanho, QSizeF(72, 120));

        // Title band at (5, 10), 26 mm.
        const ElementoPagina impressao = unico(pg, QStringLiteral("IMPRESSÃO PARCIAL"));
        const ElementoPagina semValor = unico(pg, QStringLiteral("SEM VALOR FISCAL"));
        for (const ElementoPagina &e : {impressao, semValor}) {
            QVERIFY(QRectF(5, 10, 62, 13).contains(e.retangulo));
            QCOMPARE(e.alinhamento, Qt::Alignment(Qt::AlignHCenter));
            QCOMPARE(e.fonte.pontos, 13.0);
            QCOMPARE(e.fonte.peso, QFont::Black);
        }
        // The second title line starts at or below the bottom of the first, within 1e-9.
        QVERIFY(semValor.retangulo.top() >= impressao.retangulo.bottom() - 1e-9);
        QVERIFY(QRectF(8, 23, 32, 5).contains(unico(pg, QStringLiteral("Nº da Mesa:")).retangulo));
        QVERIFY(QRectF(41, 23, 23, 5).contains(unico(pg, QStringLiteral("7")).retangulo));
        QVERIFY(QRectF(5, 30, 37, 5).contains(unico(pg, QStringLiteral("Produto")).retangulo));
        QCOMPARE(unico(pg, QStringLiteral("Qt")).retangulo.left(), 43.0);
        QCOMPARE(unico(pg, QStringLiteral("Valor")).retangulo.left(), 52.0);

        // Groups from 36: header 6, item 6, footer 7, per pad.
        const ElementoPagina pad = unico(pg, QStringLiteral("Vuvavir 118"));
        // Pad groups start at 36. Header 6 + one item 6 + footer 7 = 19, so the second pad starts
        // at 36 + 19 = 55.
        QVERIFY(QRectF(5, 36, 62, 6).contains(pad.retangulo));
        QCOMPARE(pad.fonte.pontos, 8.0);
        QCOMPARE(pad.fonte.peso, QFont::Bold);
        QVERIFY(QRectF(5, 42, 37, 6).contains(unico(pg, QStringLiteral("PÃO")).retangulo));
        QVERIFY(QRectF(43, 42, 8, 6).contains(unico(pg, QStringLiteral("2")).retangulo));
        // The item value uses the plain number text "R$ 10", and the pad total uses two places,
        // "R$ 10,00".
        QVERIFY(QRectF(52, 42, 15, 6).contains(unico(pg, QStringLiteral("R$ 10")).retangulo));
        const ElementoPagina soma = unico(pg, QStringLiteral("R$ 10,00"));
        QVERIFY(QRectF(52, 48, 17, 7).contains(soma.retangulo));
        QCOMPARE(soma.fonte.peso, QFont::Bold);
        QVERIFY(QRectF(5, 48, 46, 7).contains(textos(pg, QStringLiteral("TOTAL VUVAVIR")).value(0).retangulo));
        QList<QRectF> regras;
        for (const ElementoPagina &e : pg.elementos) {
            if (e.tipo == ElementoPagina::Tipo::Preenchimento)
                regras.append(e.retangulo);
        }
        // Exactly two fill elements, one rule per pad footer. The first starts 6 mm into the
        // footer band at 48 and is 64 mm wide.
        QCOMPARE(regras.size(), 2);
        QCOMPARE(regras[0].topLeft(), QPointF(5, 48 + 6));
        QCOMPARE(regras[0].width(), 64.0);
        // The second pad's rule is at 55 + 12 (header and item) + 6 = 73, and the total band
        // follows at 55 + 19 = 74.
        QCOMPARE(regras[1].top(), 55 + 12 + 6.0); // second pad from 55
        QVERIFY(QRectF(5, 55, 62, 6).contains(unico(pg, QStringLiteral("Vuvavir 121")).retangulo));

        // The total right after the last pad.
        const ElementoPagina valorTotal = unico(pg, QStringLiteral("Valor Total"));
        QVERIFY(QRectF(5, 74, 46, 5).contains(valorTotal.retangulo));
        QCOMPARE(valorTotal.fonte.pontos, 10.0);
        const ElementoPagina valor = unico(pg, QStringLiteral("R$ 13,00"));
        QVERIFY(QRectF(52, 74, 15, 5).contains(valor.retangulo));
        QCOMPARE(valor.fonte.pontos, 8.0);
    }

    void linhaDaContaNaoCresce_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<double>("total");
        QTest::newRow("nome muito longo") << "FILÉ À PARMEGIANA COM ARROZ BRANCO, FEIJÃO TROPEIRO, FAROFA E BATATAS FRITAS" << 10.0;
        QTest::newRow("valor muito longo") << "PÃO" << 123456789.25;
    }
    // A long name or value must not grow the line: size, element count and every rectangle, index
    // by index, match the short bill.
    void linhaDaContaNaoCresce()
    {
        QFETCH(QString, produto);
        QFETCH(double, total);
        ContaParcial curta{QStringLiteral("7"), QStringLiteral("1,00"),
                           {item(QStringLiteral("PÃO"), 1, 10, 1), item(QStringLiteral("CAFÉ"), 1, 3, 1)}};
        ContaParcial longa = curta;
        longa.itens[0] = item(produto, 1, total, 1);
        const PaginaImpressa a = contaParcial(curta, kPtBR).paginas.value(0);
        const PaginaImpressa b = contaParcial(longa, kPtBR).paginas.value(0);
        // Same elements in the same boxes: only the first line's texts differ.
        QCOMPARE(b.tamanho, a.tamanho);
        QCOMPARE(b.elementos.size(), a.elementos.size());
        for (qsizetype i = 0; i < a.elementos.size(); ++i)
            QCOMPARE(b.elementos[i].retangulo, a.elementos[i].retangulo);
        QCOMPARE(unico(b, QStringLiteral("CAFÉ")).retangulo.top(), unico(a, QStringLiteral("CAFÉ")).retangulo.top());
        // The amount appears whole once, e.g. 123456789.25 as "R$ 123456789,25".
        const QString valor = QStringLiteral("R$ ") + ::textoDoNumero(total, kPtBR);
        QCOMPARE(textos(b, valor).size(), 1); // the amount whole
    }

    void contaEmPdf_data()
    {
        QTest::addColumn<QString>("mesa");
        QTest::addColumn<QList<ItemConta>>("itens");
        QTest::addColumn<QString>("valorAtual");
        QTest::addColumn<QString>("linhas"); // the text lines, joined by '|'
        // Pads follow item order, so 118, 121, 118 makes three groups, as in the report groups.
        // The last group sums 0.1 + 0.2 to "R$ 0,30".
        QTest::newRow("dois pads alternados")
            << "007"
            << QList<ItemConta>{item(QStringLiteral("PÃO D'ÁGUA"), 2, 10, 118), item(QStringLiteral("CERVEJA"), 1, 1234.5, 121),
                                item(QStringLiteral("CAFÉ"), 1, 0.1, 118), item(QStringLiteral("ÁGUA"), 0.5, 0.2, 118)}
            << "1.244,80"
            << "IMPRESSÃO PARCIAL|SEM VALOR FISCAL|Nº da Mesa: 7|Produto Qt Valor|"
               "Vuvavir 118|PÃO D'ÁGUA 2 R$ 10|TOTAL VUVAVIR R$ 10,00|"
               "Vuvavir 121|CERVEJA 1 R$ 1234,5|TOTAL VUVAVIR R$ 1.234,50|"
               "Vuvavir 118|CAFÉ 1 R$ 0,1|ÁGUA 0,5 R$ 0,2|TOTAL VUVAVIR R$ 0,30|"
               "Valor Total R$ 1.244,80";
        // A null pad prints a header with "Vuvavir" alone. 0.35 × 29.9 prints as "10,465" on the
        // item and "10,47" in the totals.
        QTest::newRow("pad nulo, mesa sem zeros")
            << "40" << QList<ItemConta>{item(QStringLiteral("CAFÉ [DUPLO]"), 0.35, 0.35 * 29.9, std::nullopt)} << "10,47"
            << "IMPRESSÃO PARCIAL|SEM VALOR FISCAL|Nº da Mesa: 40|Produto Qt Valor|"
               "Vuvavir|CAFÉ [DUPLO] 0,35 R$ 10,465|TOTAL VUVAVIR R$ 10,47|Valor Total R$ 10,47";
    }
    void contaEmPdf()
    {
        QFETCH(QString, mesa);
        QFETCH(QList<ItemConta>, itens);
        QFETCH(QString, valorAtual);
        QFETCH(QString, linhas);
        // Skipped rather than failed where poppler-utils is not installed.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) não está instalado");
        QTemporaryDir tmp;
        // The "pdf:" prefix with a folder names a PDF destination. The result gives the file
        // written, or an error text.
        const ResultadoImpressao r = imprimirNoDestino(contaParcial({mesa, valorAtual, itens}, kPtBR),
                                                       DestinoImpressao::deNome(QStringLiteral("pdf:") + tmp.path()));
        QVERIFY2(r.ok(), qPrintable(r.erro));
        QStringList obtidas;
        // -layout with "-" writes the text to stdout. Blank lines are dropped and whitespace runs
        // are collapsed, so columns compare as single spaces.
        for (const QString &l : executar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), r.arquivo, QStringLiteral("-")}).split(QLatin1Char('\n'))) {
            if (!l.trimmed().isEmpty())
                obtidas.append(l.simplified());
        }
        QCOMPARE(obtidas.join(QLatin1Char('|')), linhas);
    }

    void trezentosItensNumaPagina()
    {
        // A roll has no page breaks: 300 items in 30 pads grow one page.
        ContaParcial conta{QStringLiteral("007"), QStringLiteral("750,00"), {}};
        // i / 10 gives pads 200..229: 30 pads of 10 items at 2.5 each.
        for (int i = 0; i < 300; ++i)
            conta.itens.append(item(QStringLiteral("ITEM %1").arg(i + 1, 3, 10, QLatin1Char('0')), 1, 2.5, 200 + i / 10));
        const DocumentoImpresso doc = contaParcial(conta, kPtBR);
        QCOMPARE(doc.paginas.size(), 1);
        // 10 + 26 + 30 × (6 + 7) + 300 × 6 + 5 + 10 = 2241 mm on one page.
        const double altura = 10 + 26 + 30 * (6 + 7) + 300 * 6 + 5 + 10.0;
        QCOMPARE(doc.paginas[0].tamanho.height(), altura);
        // Each pad sums 10 × 2.5 = 25, so "R$ 25,00" appears 30 times.
        QCOMPARE(textos(doc.paginas[0], QStringLiteral("R$ 25,00")).size(), 30);
        // The "Valor Total" band sits just above the 10 mm bottom margin of the grown page.
        QVERIFY(QRectF(5, altura - 10 - 5, 46, 5).contains(unico(doc.paginas[0], QStringLiteral("Valor Total")).retangulo));

        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            QSKIP("pdfinfo (poppler-utils) não está instalado");
        QTemporaryDir tmp;
        const ResultadoImpressao r = imprimirNoDestino(doc, DestinoImpressao::deNome(QStringLiteral("pdf:") + tmp.path()));
        QVERIFY2(r.ok(), qPrintable(r.erro));
        const QString info = executar(QStringLiteral("pdfinfo"), {r.arquivo});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\n"))), qPrintable(info));
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
        QVERIFY2(m.hasMatch(), qPrintable(info));
        // The page height in points converts back to mm by × 25.4 / 72. 2241 mm is about 6352.4
        // pt, compared after rounding.
        QCOMPARE(qRound(m.captured(2).toDouble() * 25.4 / 72), qRound(altura));
        const QString texto = executar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), r.arquivo, QStringLiteral("-")});
        // All 30 pad totals and the first and last items must reach the PDF text.
        QCOMPARE(texto.count(QStringLiteral("TOTAL VUVAVIR")), 30);
        QVERIFY(texto.contains(QStringLiteral("ITEM 001")));
        QVERIFY(texto.contains(QStringLiteral("ITEM 300")));
    }
};

QTEST_MAIN(TstRelatorioAgrupado)
#include "tst_relatorio_agrupado.moc"
