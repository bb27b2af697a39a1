// Layouts, the kitchen ticket, print targets and the print service that
// never holds the terminal.
#include "layout.h"
#include "servico_impressao.h"
#include "ticket_cozinha.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>

namespace {

// Brazilian Portuguese locale, so ticket quantities print with a comma: 2.5 becomes "2,5", the
// text several tests look for.
const QLocale kPtBR(QLocale::Portuguese, QLocale::Brazil);

// Collects every text element whose text equals the given string exactly. Fills and partial
// matches are skipped, so an empty list means that exact text is not on the page.
QList<ElementoPagina> textos(const PaginaImpressa &p, const QString &texto)
{
    QList<ElementoPagina> r;
    for (const ElementoPagina &e : p.elementos) {
        if (e.tipo == ElementoPagina::Tipo::Texto && e.texto == texto)
            r.append(e);
    }
    return r;
}

// Expects exactly one match. On zero or several it only warns and returns r.value(0), which is a
// default-constructed element when nothing matched, so the caller's next comparison fails with a
// readable value instead of crashing.
ElementoPagina unico(const PaginaImpressa &p, const QString &texto)
{
    const QList<ElementoPagina> r = textos(p, texto);
    if (r.size() != 1)
        qWarning("\"%s\" aparece %lld vezes", qUtf8Printable(texto), qlonglong(r.size()));
    return r.value(0);
}

// The program's output, or a null string when it cannot run.
QString executar(const QString &programa, const QStringList &argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    // A 30 s timeout, a crash and a nonzero exit code all return the null string, so the caller's
    // text or regex checks fail instead of hanging.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Dark pixels in a rectangle given in mm.
int tinta(const QImage &img, double dpi, const QRectF &mm)
{
    // Millimetres to pixels: at 203 dpi, f is about 7.99, so a 10 mm margin spans about 80 pixels.
    const double f = dpi / 25.4;
    // int() truncates toward zero, and the intersection with img.rect() keeps the loops inside the
    // image when a rectangle runs off the page. The right-margin check from 67.1 mm plus 5 mm does
    // exactly that.
    const QRect r = QRect(int(mm.left() * f), int(mm.top() * f), int(mm.width() * f), int(mm.height() * f)) & img.rect();
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            // A pixel counts as ink below gray 160 of 255, so faint antialiased edges are not
            // counted.
            if (qGray(img.pixel(x, y)) < 160)
                ++n;
        }
    }
    return n;
}

// A writer that holds each job until the test lets it go.
struct EscritorPreso
{
    QString destinoPreso; // only jobs for this printer wait; empty: all
    // Each release lets one held job through. Tests release as many permits as jobs they have left
    // waiting.
    QSemaphore liberar;
    // The counters are atomic because the writer runs on the service's worker threads while the
    // test thread reads them.
    std::atomic<int> iniciados{0};
    std::atomic<int> terminados{0};

    ServicoImpressao::Escritor funcao()
    {
        // The lambda captures this, so the EscritorPreso must outlive the service. In every test
        // it is declared before the service, so it is destroyed after it.
        return [this](const DocumentoImpresso &, const DestinoImpressao &d) {
            ++iniciados;
            // Bounded, so a service that waits for the device fails the
            // test instead of hanging it.
            if (destinoPreso.isEmpty() || d.nome == destinoPreso)
                liberar.tryAcquire(1, 10000);
            // Counted whether or not a permit arrived, since the result of tryAcquire is ignored.
            ++terminados;
            // Always reports success, so any failure or SemResposta a test sees comes from the
            // service itself.
            return ResultadoImpressao{ResultadoImpressao::Estado::Impresso, {}, {}};
        };
    }
};

// Records how many times the completion callback ran, the last result and the calling thread, so
// tests can check single delivery and which thread delivered it.
struct Recebido
{
    int vezes = 0;
    ResultadoImpressao resultado;
    QThread *thread = nullptr;

    ServicoImpressao::Retorno funcao()
    {
        // The fields are plain, not atomic. The tests read them on the main thread, and
        // naoEsperaODispositivo checks that the callback runs there.
        return [this](const ResultadoImpressao &r) {
            ++vezes;
            resultado = r;
            thread = QThread::currentThread();
        };
    }
};

// Defaults chosen so the table "007" prints as "7" and 2.5 as "2,5" under kPtBR, matching the
// texts the geometry and PDF tests search for.
DocumentoImpresso ticket(const QString &mesa = QStringLiteral("007"), const QString &produto = QStringLiteral("PÃO D'ÁGUA"),
                         double qtde = 2.5)
{
    return ticketCozinha({mesa, produto, qtde}, kPtBR);
}

} // namespace

// Each private slot is one test function. An xxx_data slot supplies rows to the slot of the same
// name, which reads them with QFETCH.
class TstImpressao : public QObject
{
    Q_OBJECT

private slots:
    // --- layout engine ---------------------------------------------------

    void substituicao_data()
    {
        // The rows fix the substitution rules. A row field beats a variable of the same name.
        // Unknown, unclosed and empty brackets stay literal. A substituted value is not scanned
        // again, so "[colchete]" yields the literal "[mesa]".
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("campo vence variável") << "[nome]" << "do campo";
        QTest::newRow("variável") << "Mesa [mesa]!" << "Mesa 7!";
        QTest::newRow("várias") << "[mesa]/[nome]/[mesa]" << "7/do campo/7";
        QTest::newRow("desconhecida fica") << "[sumiu] x" << "[sumiu] x";
        QTest::newRow("valor não é reavaliado") << "[colchete]" << "[mesa]";
        // The first '[' stays as text and the match starts at the second one, giving "[7".
        QTest::newRow("colchete solto antes") << "[[mesa]" << "[7";
        QTest::newRow("sem fechar") << "a [mesa" << "a [mesa";
        QTest::newRow("vazio") << "[]" << "[]";
    }
    void substituicao()
    {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        // The row field "nome" and the variable "nome" collide on purpose, for the precedence row.
        const LinhaDados linha{{QStringLiteral("nome"), QStringLiteral("do campo")}, {QStringLiteral("colchete"), QStringLiteral("[mesa]")}};
        const QHash<QString, QString> variaveis{{QStringLiteral("nome"), QStringLiteral("da variável")}, {QStringLiteral("mesa"), QStringLiteral("7")}};
        QCOMPARE(substituirVariaveis(texto, linha, variaveis), esperado);
    }

    void paginasDeAlturaFixa()
    {
        // Page 100 x 60, margins 5: 50 mm of height; footer 5 -> bands end by 50.
        Layout l;
        l.pagina = {100, 60, QMarginsF(5, 5, 5, 5), false};
        // Each band holds one 90 x 5 text at its top-left, so a text's top equals its band's top
        // and the test reads band positions from the texts.
        auto banda = [](BandaLayout::Tipo tipo, double altura, const QString &texto) {
            return BandaLayout{tipo, altura, {ItemLayout::textoEm(QRectF(0, 0, 90, 5), texto, {}, Qt::AlignLeft | Qt::AlignTop)}};
        };
        // The bands are listed footer first. The expected positions show that placement follows
        // the band type, not the list order.
        l.bandas = {banda(BandaLayout::Tipo::RodapePagina, 5, QStringLiteral("rodapé")),
                    banda(BandaLayout::Tipo::Titulo, 8, QStringLiteral("título")),
                    banda(BandaLayout::Tipo::CabecalhoPagina, 6, QStringLiteral("cabeçalho")),
                    banda(BandaLayout::Tipo::Dados, 10, QStringLiteral("linha [n]"))};
        DadosRelatorio d;
        // Seven rows, at three 10 mm rows per page, give pages of 3, 3 and 1 rows.
        for (int i = 1; i <= 7; ++i)
            d.linhas.append({{QStringLiteral("n"), QString::number(i)}});

        const DocumentoImpresso doc = montarDocumento(l, d);
        // Page 1: title 5..13, header 13..19, rows 19..29..39..49 (3 rows);
        // later pages: header 5..11, rows 11..21..31..41..51 > 50 -> 3 rows.
        QCOMPARE(doc.paginas.size(), 3);
        const QList<QList<int>> linhasPorPagina{{1, 2, 3}, {4, 5, 6}, {7}};
        for (qsizetype p = 0; p < doc.paginas.size(); ++p) {
            const PaginaImpressa &pg = doc.paginas.at(p);
            QCOMPARE(pg.tamanho, QSizeF(100, 60));
            // On page 1 the header follows the 8 mm title (5 + 8 = 13). On later pages it starts
            // at the top margin.
            QCOMPARE(unico(pg, QStringLiteral("cabeçalho")).retangulo.top(), p == 0 ? 13.0 : 5.0);
            // The footer is pinned at 60 - 5 margin - 5 height = 50 on every page, including the
            // last page, which holds one row.
            QCOMPARE(unico(pg, QStringLiteral("rodapé")).retangulo.top(), 50.0);
            QCOMPARE(textos(pg, QStringLiteral("título")).size(), p == 0 ? 1 : 0);
            if (p == 0)
                QCOMPARE(unico(pg, QStringLiteral("título")).retangulo.top(), 5.0);
            double anterior = 0;
            for (int n : linhasPorPagina.at(p)) {
                const ElementoPagina e = unico(pg, QStringLiteral("linha %1").arg(n));
                QVERIFY2(e.retangulo.top() > anterior, qPrintable(QStringLiteral("linha %1 fora de ordem").arg(n)));
                // Rows must end by 50. The 1e-9 slack absorbs rounding in the summed band heights.
                QVERIFY2(e.retangulo.top() + 10 <= 50 + 1e-9, qPrintable(QStringLiteral("linha %1 invade o rodapé").arg(n)));
                anterior = e.retangulo.top();
            }
        }
    }

    void alturaInfinita_data()
    {
        QTest::addColumn<int>("linhas");
        QTest::addColumn<double>("altura");
        // 10 + 20 (title) + n * 9 + 6 (footer) + 10
        QTest::newRow("cabe no nominal") << 2 << 100.0;
        // Twelve rows need 10 + 20 + 108 + 6 + 10 = 154 mm, so the page must grow past 100.
        QTest::newRow("cresce") << 12 << 10 + 20 + 12 * 9 + 6 + 10.0;
    }
    void alturaInfinita()
    {
        QFETCH(int, linhas);
        QFETCH(double, altura);
        Layout l;
        // With the last flag true, the tests expect a single page: nominal height when the content
        // fits, taller when it does not.
        l.pagina = {72, 100, QMarginsF(5, 10, 5, 10), true};
        l.bandas = {{BandaLayout::Tipo::Titulo, 20, {}},
                    {BandaLayout::Tipo::Dados, 9, {ItemLayout::textoEm(QRectF(0, 2, 62, 5), QStringLiteral("[n]"), {})}},
                    {BandaLayout::Tipo::RodapePagina, 6, {ItemLayout::textoEm(QRectF(0, 0, 62, 5), QStringLiteral("fim"), {}, Qt::AlignLeft | Qt::AlignTop)}}};
        DadosRelatorio d;
        for (int i = 0; i < linhas; ++i)
            d.linhas.append({{QStringLiteral("n"), QString::number(i)}});
        const DocumentoImpresso doc = montarDocumento(l, d);
        QCOMPARE(doc.paginas.size(), 1);
        QCOMPARE(doc.paginas[0].tamanho.height(), altura);
        // The footer sits just above the bottom margin of the final height: 154 - 10 - 6 = 138 for
        // twelve rows, 84 for two.
        QCOMPARE(unico(doc.paginas[0], QStringLiteral("fim")).retangulo.top(), altura - 10 - 6);
        // The last row, numbered linhas - 1, must be present, so no row was dropped to fit.
        QVERIFY(!textos(doc.paginas[0], QString::number(linhas - 1)).isEmpty());
    }

    void textoLongoAumentaABanda()
    {
        // A name wider than its box is never cut: it wraps, the band grows,
        // what lies below it in the band and the next bands move down.
        const QString nome = QStringLiteral("FILÉ À PARMEGIANA COM ARROZ BRANCO FEIJÃO TROPEIRO E BATATAS FRITAS");
        const FonteLayout f = FonteLayout::emPixels(QStringLiteral("Arial"), 16);
        const Qt::Alignment topo = Qt::AlignLeft | Qt::AlignTop;
        Layout l;
        l.pagina = {72, 100, QMarginsF(5, 10, 5, 10), true};
        // The item x offset is 1 and the page margin is 5, so the product lines land at x = 6. The
        // loop below selects them by that column.
        l.bandas = {{BandaLayout::Tipo::Dados, 12,
                     {ItemLayout::textoEm(QRectF(1, 2, 47, 5), QStringLiteral("[p]"), f, topo),
                      ItemLayout::textoEm(QRectF(48, 2, 11, 5), QStringLiteral("[q]"), f, topo),
                      ItemLayout::textoEm(QRectF(1, 7, 47, 5), QStringLiteral("abaixo"), f, topo)}}};
        DadosRelatorio d;
        d.linhas = {{{QStringLiteral("p"), nome}, {QStringLiteral("q"), QStringLiteral("1")}},
                    {{QStringLiteral("p"), QStringLiteral("curto")}, {QStringLiteral("q"), QStringLiteral("2")}}};
        const PaginaImpressa pg = montarDocumento(l, d).paginas.value(0);

        QStringList partes;
        double fimDoNome = 0;
        for (const ElementoPagina &e : pg.elementos) {
            // "abaixo" and "curto" share the x = 6 column and are excluded. What remains must be
            // the wrapped name lines, each starting at or below the end of the previous one.
            if (e.retangulo.left() == 6 && e.texto != QLatin1String("abaixo") && e.texto != QLatin1String("curto")) {
                QVERIFY(e.retangulo.top() >= fimDoNome - 1e-9);
                partes.append(e.texto);
                fimDoNome = e.retangulo.bottom();
            }
        }
        QVERIFY2(partes.size() >= 3, qPrintable(partes.join(QLatin1Char('|'))));
        // Joining the lines with single spaces must rebuild the name, so wrapping splits only at
        // spaces and drops no characters.
        QCOMPARE(partes.join(QLatin1Char(' ')), nome);
        // Band top 10 plus item offset 2: the quantity stays beside the first name line instead of
        // moving down with the wrap.
        QCOMPARE(unico(pg, QStringLiteral("1")).retangulo.top(), 12.0); // beside the first line
        const QList<ElementoPagina> abaixo = textos(pg, QStringLiteral("abaixo"));
        QCOMPARE(abaixo.size(), 2);
        // Row one's "abaixo" is pushed below the last wrapped line rather than overlapping it.
        QVERIFY(abaixo[0].retangulo.top() >= fimDoNome - 1e-9);
        // The next row starts below the grown band and keeps its own layout.
        const double inicio2 = unico(pg, QStringLiteral("curto")).retangulo.top() - 2;
        QVERIFY(inicio2 >= abaixo[0].retangulo.bottom() - 1e-9);
        QCOMPARE(unico(pg, QStringLiteral("2")).retangulo.top(), inicio2 + 2);
        // The short row keeps its own offsets of 2 and 7, so one band's growth does not stretch
        // the next band.
        QCOMPARE(abaixo[1].retangulo.top(), inicio2 + 7);
        // Both rows still fit within 100 mm, so the page keeps its nominal height.
        QCOMPARE(pg.tamanho.height(), 100.0);
    }

    // --- kitchen ticket ----------------------------------------------------

    void valorDaMesa_data()
    {
        QTest::addColumn<QString>("rotulo");
        QTest::addColumn<QString>("impresso");
        // Only a label made of digits, after trimming, loses its leading zeros, and all zeros keep
        // one "0". Letters, a decimal point or a sign leave the label as given.
        QTest::newRow("zeros à esquerda") << "007" << "7";
        QTest::newRow("sem zeros") << "12" << "12";
        QTest::newRow("só zeros") << "000" << "0";
        QTest::newRow("espaços") << " 042 " << "42";
        // Twenty nines exceed any 64-bit integer, so the expected result shows the zeros are
        // removed without converting the label to a number.
        QTest::newRow("maior que um inteiro") << "0099999999999999999999" << "99999999999999999999";
        QTest::newRow("letras ficam") << "B07" << "B07";
        QTest::newRow("decimal fica") << "07.5" << "07.5";
        QTest::newRow("sinal fica") << "-07" << "-07";
        QTest::newRow("vazio") << "" << "";
    }
    void valorDaMesa()
    {
        QFETCH(QString, rotulo);
        QFETCH(QString, impresso);
        QCOMPARE(valorDeExpressao(rotulo), impresso);
    }

    void quantidade_data()
    {
        QTest::addColumn<double>("qtde");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("texto");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        // The rows fix the quantity format: at most three decimals, rounded, trailing zeros
        // dropped, no group separator, and the locale's decimal mark.
        QTest::newRow("inteira") << 1.0 << kPtBR << "1";
        QTest::newRow("meia") << 2.5 << kPtBR << "2,5";
        QTest::newRow("três casas") << 0.125 << kPtBR << "0,125";
        QTest::newRow("arredonda a 3") << 1.23456 << kPtBR << "1,235";
        QTest::newRow("arredonda a inteiro") << 2.0004 << kPtBR << "2";
        QTest::newRow("sem separador de milhar") << 1500.0 << kPtBR << "1500";
        QTest::newRow("negativa") << -1.5 << kPtBR << "-1,5";
        // -0.0001 rounds to zero at three decimals and must print "0", not "-0".
        QTest::newRow("quase zero negativo") << -0.0001 << kPtBR << "0";
        QTest::newRow("ponto em en_US") << 2.5 << us << "2.5";
    }
    void quantidade()
    {
        QFETCH(double, qtde);
        QFETCH(QLocale, locale);
        QFETCH(QString, texto);
        QCOMPARE(textoDaQuantidade(qtde, locale), texto);
    }

    void geometriaDoTicket()
    {
        const DocumentoImpresso doc = ticket();
        QCOMPARE(doc.paginas.size(), 1);
        const PaginaImpressa &pg = doc.paginas[0];
        QCOMPARE(pg.tamanho, QSizeF(72, 100));
        // Band origins: title at (5, 10), item at (5, 36).
        const ElementoPagina titulo = unico(pg, QStringLiteral("PEDIDO MESA - 7"));
        // contains() rather than equality: the text may be tighter than its box but must stay
        // within (7, 12) 57 x 7, the title origin (5, 10) plus the item offset (2, 2).
        QVERIFY(QRectF(7, 12, 57, 7).contains(titulo.retangulo));
        QCOMPARE(titulo.fonte.peso, QFont::Black);
        QCOMPARE(titulo.fonte.pontos, 14.25);
        // The left margin of 5 plus the item offset of 1.
        QCOMPARE(unico(pg, QStringLiteral("Produto")).retangulo.left(), 6.0);
        const ElementoPagina qt = unico(pg, QStringLiteral("Qt"));
        // The quantity column starts at 5 + 48 = 53, is 11 wide and is centered.
        QCOMPARE(qt.retangulo.left(), 53.0);
        QCOMPARE(qt.retangulo.width(), 11.0);
        QCOMPARE(qt.alinhamento, Qt::Alignment(Qt::AlignHCenter));
        QCOMPARE(qt.fonte.pontos, 12.0);
        const ElementoPagina produto = unico(pg, QStringLiteral("PÃO D'ÁGUA"));
        // The item band origin (5, 36) plus the offsets (1, 2) gives the product box at (6, 38).
        QVERIFY(QRectF(6, 38, 47, 5).contains(produto.retangulo));
        QVERIFY(QRectF(53, 38, 11, 5).contains(unico(pg, QStringLiteral("2,5")).retangulo));
        // Exactly one fill element is expected: the rule at y 32, from the left margin across the
        // 62 mm printable width (72 - 5 - 5).
        int regras = 0;
        for (const ElementoPagina &e : pg.elementos) {
            if (e.tipo == ElementoPagina::Tipo::Preenchimento) {
                ++regras;
                QCOMPARE(e.retangulo.topLeft(), QPointF(5, 32));
                QCOMPARE(e.retangulo.width(), 62.0);
            }
        }
        QCOMPARE(regras, 1);
    }

    // The note: bold, under the product, across the printable width, wrapped;
    // a ticket without one has no such line and its item band keeps its
    // height.
    void observacaoNoTicket()
    {
        const QString nota = QStringLiteral("SEM CEBOLA, SEM TOMATE, PONTO DA CARNE MAL PASSADO");
        const PaginaImpressa com = ticketCozinha({QStringLiteral("007"), QStringLiteral("X-BURGUER"), 1, nota}, kPtBR).paginas.value(0);
        const PaginaImpressa sem = ticketCozinha({QStringLiteral("007"), QStringLiteral("X-BURGUER"), 1}, kPtBR).paginas.value(0);
        const ElementoPagina produto = unico(com, QStringLiteral("X-BURGUER"));
        QList<ElementoPagina> linhasNota;
        for (const ElementoPagina &e : com.elementos)
            if (e.fonte.peso == QFont::Bold)
                linhasNota.append(e);
        // The note is wider than 60 mm, so it must take at least two bold lines.
        QVERIFY(linhasNota.size() >= 2); // wrapped
        QStringList textos;
        for (const ElementoPagina &e : std::as_const(linhasNota)) {
            textos.append(e.texto);
            QVERIFY(e.retangulo.top() >= produto.retangulo.bottom() - 0.01);
            QCOMPARE(e.retangulo.left(), 6.0);
            QCOMPARE(e.retangulo.width(), 60.0);
            QCOMPARE(e.fonte.pontos, 12.0);
        }
        // Joined with spaces, the bold lines must rebuild "OBS: " plus the note exactly.
        QCOMPARE(textos.join(QLatin1Char(' ')), QStringLiteral("OBS: ") + nota);
        // The note only adds elements, one per bold line, and removes or replaces none.
        QCOMPARE(com.elementos.size(), sem.elementos.size() + linhasNota.size());
        for (const ElementoPagina &e : sem.elementos)
            QVERIFY(e.fonte.peso != QFont::Bold && !e.texto.contains(QLatin1String("OBS")));
        // The same ticket otherwise, element for element.
        for (qsizetype i = 0; i < sem.elementos.size(); ++i) {
            // The comparison is by index, so the note's lines must come after all the shared
            // elements in com.elementos.
            QCOMPARE(com.elementos.at(i).texto, sem.elementos.at(i).texto);
            QCOMPARE(com.elementos.at(i).retangulo, sem.elementos.at(i).retangulo);
        }
        const QImage img = paginaEmImagem(com, 203);
        // At 203 dpi the 60 x 8 mm area under the product must hold over 100 dark pixels, so the
        // note is drawn, not just listed.
        QVERIFY(tinta(img, 203, QRectF(6, produto.retangulo.bottom(), 60, 8)) > 100);
    }

    void ticketEmImagem_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::newRow("curto") << "PÃO D'ÁGUA";
        QTest::newRow("longo quebra") << "FILÉ À PARMEGIANA COM ARROZ BRANCO FEIJÃO TROPEIRO E BATATAS FRITAS SEM CEBOLA";
        // One word wider than its box, with no space to wrap at, must still render and stay inside
        // the margins checked below.
        QTest::newRow("palavra enorme") << "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX";
    }
    void ticketEmImagem()
    {
        QFETCH(QString, produto);
        const double dpi = 203; // thermal printers
        const PaginaImpressa pg = ticket(QStringLiteral("007"), produto, 12.5).paginas.value(0);
        const QImage img = paginaEmImagem(pg, dpi);
        // 72 mm at 203 dpi is 72 * 203 / 25.4 ≈ 575.4, so the image is 575 pixels wide.
        QCOMPARE(img.width(), qRound(72 * dpi / 25.4));
        QVERIFY(tinta(img, dpi, QRectF(7, 12, 57, 7)) > 200);      // the title
        // The rule is sampled at both ends of its 62 mm span, at x 5 and 66, in a 0.6 mm strip
        // around its top at 32.
        QVERIFY(tinta(img, dpi, QRectF(5, 31.8, 1, 0.6)) > 0);     // the rule, left end
        QVERIFY(tinta(img, dpi, QRectF(66, 31.8, 1, 0.6)) > 0);    // and right end
        QVERIFY(tinta(img, dpi, QRectF(6, 37, 47, 6)) > 50);       // the product
        // All four margins must be blank: 10 mm top and bottom, and 5 mm left and right with 0.1
        // mm of slack. The long-product rows thus also show the wrapping stays inside the right
        // margin.
        QCOMPARE(tinta(img, dpi, QRectF(0, 0, 72, 10)), 0);        // top margin
        QCOMPARE(tinta(img, dpi, QRectF(0, 0, 4.9, pg.tamanho.height())), 0);
        QCOMPARE(tinta(img, dpi, QRectF(67.1, 0, 5, pg.tamanho.height())), 0);
        QCOMPARE(tinta(img, dpi, QRectF(0, pg.tamanho.height() - 10, 72, 10)), 0);
    }

    // --- targets -----------------------------------------------------------

    void resolver_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("padrao");
        QTest::addColumn<QString>("esperado");
        // "Default", "default" and the empty name take the configured option. A named printer or a
        // "pdf:" folder ignores it. With no option, or the option "Default", the system's default
        // printer is used.
        QTest::newRow("padrão é pasta") << "Default" << "pdf:/tmp/caixa" << "pasta de PDF /tmp/caixa";
        QTest::newRow("vazio é padrão") << "" << "CAIXA" << "impressora \"CAIXA\"";
        QTest::newRow("nomeada não muda") << "COZINHA" << "pdf:/tmp/caixa" << "impressora \"COZINHA\"";
        QTest::newRow("pasta não muda") << "pdf:/tmp/bar" << "CAIXA" << "pasta de PDF /tmp/bar";
        QTest::newRow("sem opção") << "default" << "" << "impressora padrão";
        QTest::newRow("opção Default") << "" << "Default" << "impressora padrão";
    }
    void resolver()
    {
        QFETCH(QString, nome);
        QFETCH(QString, padrao);
        QFETCH(QString, esperado);
        QCOMPARE(DestinoImpressao::deNome(nome).resolver(padrao).descricao(), esperado);
        // The same resolution, reached through a service built with the option.
        QCOMPARE(ServicoImpressao(padrao).resolver(DestinoImpressao::deNome(nome)).descricao(), esperado);
    }

    void ticketEmPdf_data()
    {
        QTest::addColumn<QString>("mesa");
        QTest::addColumn<QString>("produto");
        QTest::addColumn<double>("qtde");
        QTest::addColumn<QString>("linhas"); // the text lines, joined by '|'
        QTest::newRow("mesa 007") << "007" << "PÃO D'ÁGUA" << 2.5 << "PEDIDO MESA - 7|Produto Qt|PÃO D'ÁGUA 2,5";
        // Brackets inside a product name print as given.
        QTest::newRow("mesa com letras") << "B12" << "CAFÉ [DUPLO]" << 1.0 << "PEDIDO MESA - B12|Produto Qt|CAFÉ [DUPLO] 1";
    }
    void ticketEmPdf()
    {
        QFETCH(QString, mesa);
        QFETCH(QString, produto);
        QFETCH(double, qtde);
        QFETCH(QString, linhas);
        // Skipped where pdftotext is absent; executar would only return a null string there.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) não está instalado");
        QTemporaryDir tmp;
        // This nested folder does not exist in the fresh temporary directory, and the print is
        // expected to create it.
        const QString pasta = tmp.filePath(QStringLiteral("impressoes/cozinha")); // created on demand
        const ResultadoImpressao r = imprimirNoDestino(ticket(mesa, produto, qtde), DestinoImpressao::deNome(QStringLiteral("pdf:") + pasta));
        QVERIFY2(r.ok(), qPrintable(r.erro));
        QCOMPARE(QFileInfo(r.arquivo).absolutePath(), QDir(pasta).absolutePath());
        // Four-digit year, two-digit fields, then three more digits before ".pdf".
        QVERIFY(QFileInfo(r.arquivo).fileName().contains(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d_\\d{3}\\.pdf$"))));

        // -layout keeps the columns on one line, giving "Produto Qt". Blank lines are dropped and
        // runs of spaces collapsed by simplified().
        const QString texto = executar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), r.arquivo, QStringLiteral("-")});
        QStringList obtidas;
        for (const QString &l : texto.split(QLatin1Char('\n'))) {
            if (!l.trimmed().isEmpty())
                obtidas.append(l.simplified());
        }
        QCOMPARE(obtidas.join(QLatin1Char('|')), linhas);

        const QString info = executar(QStringLiteral("pdfinfo"), {r.arquivo});
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
        QVERIFY2(m.hasMatch(), qPrintable(info));
        // pdfinfo reports points. Multiplying by 25.4 / 72 gives mm: 204.09 pt rounds to 72 and
        // 283.46 pt to 100.
        QCOMPARE(qRound(m.captured(1).toDouble() * 25.4 / 72), 72);
        QCOMPARE(qRound(m.captured(2).toDouble() * 25.4 / 72), 100);
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\n"))));
    }

    void pdfNuncaSobrescreve()
    {
        QTemporaryDir tmp;
        const DestinoImpressao destino = DestinoImpressao::deNome(QStringLiteral("pdf:") + tmp.path());
        QStringList arquivos;
        QList<QByteArray> conteudos;
        // Three jobs in quick succession go to the same folder.
        for (const QString &produto : {QStringLiteral("PRIMEIRO"), QStringLiteral("SEGUNDO"), QStringLiteral("TERCEIRO")}) {
            const ResultadoImpressao r = imprimirNoDestino(ticket(QStringLiteral("1"), produto), destino);
            QVERIFY2(r.ok(), qPrintable(r.erro));
            arquivos.append(r.arquivo);
            QFile f(r.arquivo);
            QVERIFY(f.open(QIODevice::ReadOnly));
            conteudos.append(f.readAll());
            // "%PDF-" is the header every PDF file starts with.
            QVERIFY(conteudos.last().startsWith("%PDF-"));
        }
        QCOMPARE(QDir(tmp.path()).entryList(QDir::Files).size(), 3);
        // Three distinct paths and three files in the folder: no job replaced another's file,
        // however close together they ran.
        QCOMPARE(QSet<QString>(arquivos.begin(), arquivos.end()).size(), 3);
        // The earlier jobs are still there, unchanged.
        for (qsizetype i = 0; i < arquivos.size(); ++i) {
            QFile f(arquivos.at(i));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), conteudos.at(i));
        }
    }

    void falhas_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("trechos"); // what the message must hold, joined by '|'
        QTest::newRow("impressora inexistente")
            << "VUVAVIR_SEM_ESSA" << "Não foi possível imprimir na impressora \"VUVAVIR_SEM_ESSA\": ela não está instalada nesta estação.";
        QTest::newRow("padrão ausente") << "Default" << "nenhuma impressora padrão configurada nesta estação";
        // "ARQUIVO" is replaced below by the path of a real file, so the folder would have to be
        // created under a regular file, which cannot work.
        QTest::newRow("pasta sob um arquivo") << "pdf:ARQUIVO/sub" << "Não foi possível imprimir na pasta de PDF ARQUIVO|não pôde ser criada";
    }
    void falhas()
    {
        QFETCH(QString, nome);
        QFETCH(QString, trechos);
        // On a machine with a default printer this row would print instead of failing.
        if (nome == QLatin1String("Default") && !QPrinterInfo::defaultPrinter().isNull())
            QSKIP("esta estação tem impressora padrão");
        QTemporaryDir tmp;
        QFile arquivo(tmp.filePath(QStringLiteral("ARQUIVO")));
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
        arquivo.close();
        nome.replace(QStringLiteral("ARQUIVO"), arquivo.fileName());

        const ResultadoImpressao r = imprimirNoDestino(ticket(), DestinoImpressao::deNome(nome));
        QCOMPARE(r.estado, ResultadoImpressao::Estado::Falhou);
        for (QString t : trechos.split(QLatin1Char('|')))
            QVERIFY2(r.erro.contains(t.replace(QStringLiteral("ARQUIVO"), QDir::toNativeSeparators(arquivo.fileName()))), qPrintable(r.erro));
        // A failed job leaves nothing behind: the temporary directory holds only the plain file.
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("ARQUIVO")});

        // The same failure reaches the caller of the asynchronous path.
        ServicoImpressao servico;
        Recebido recebido;
        servico.imprimir(ticket(), DestinoImpressao::deNome(nome), recebido.funcao());
        // QTRY_COMPARE runs the event loop until it matches or times out. The result reaches the
        // callback through events, after imprimir has returned.
        QTRY_COMPARE(recebido.vezes, 1);
        QCOMPARE(recebido.resultado.estado, ResultadoImpressao::Estado::Falhou);
        QCOMPARE(recebido.resultado.erro, r.erro);
    }

    void documentoVazioNaoPassaPorImpresso()
    {
        QTemporaryDir tmp;
        // A default-constructed document has no pages.
        const ResultadoImpressao r = imprimirNoDestino(DocumentoImpresso{}, DestinoImpressao::deNome(QStringLiteral("pdf:") + tmp.path()));
        QCOMPARE(r.estado, ResultadoImpressao::Estado::Falhou);
        QVERIFY2(r.erro.contains(QStringLiteral("não tem páginas")), qPrintable(r.erro));
        // No PDF was written for the pageless document.
        QVERIFY(QDir(tmp.path()).isEmpty());
    }

    // --- the print service ---------------------------------------------------

    void naoEsperaODispositivo()
    {
        EscritorPreso preso;
        // An empty option and the holding writer take the place of real device output.
        ServicoImpressao servico(QString(), preso.funcao());
        Recebido recebido;
        servico.imprimir(ticket(), DestinoImpressao::deNome(QStringLiteral("COZINHA")), recebido.funcao());
        // Back before the device finished: it cannot finish until released.
        QCOMPARE(preso.terminados.load(), 0);
        QTRY_COMPARE(preso.iniciados.load(), 1);
        // Processes pending events once more, so a callback posted too early would have run before
        // the check.
        QCoreApplication::processEvents();
        QCOMPARE(recebido.vezes, 0);

        preso.liberar.release();
        QTRY_COMPARE(recebido.vezes, 1);
        QVERIFY2(recebido.resultado.ok(), qPrintable(recebido.resultado.erro));
        // The result is delivered on the thread that called imprimir, not on the worker.
        QCOMPARE(recebido.thread, QThread::currentThread());
    }

    void impressoraTravadaNaoSeguraAsOutras()
    {
        EscritorPreso preso;
        preso.destinoPreso = QStringLiteral("COZINHA");
        ServicoImpressao servico(QString(), preso.funcao());
        Recebido cozinha, bar;
        servico.imprimir(ticket(), DestinoImpressao::deNome(QStringLiteral("COZINHA")), cozinha.funcao());
        // COZINHA is held and BAR is not. BAR's result arriving while COZINHA waits shows that one
        // stuck target does not block another.
        servico.imprimir(ticket(), DestinoImpressao::deNome(QStringLiteral("BAR")), bar.funcao());
        QTRY_COMPARE(bar.vezes, 1);
        QCOMPARE(cozinha.vezes, 0);
        preso.liberar.release();
        QTRY_COMPARE(cozinha.vezes, 1);
    }

    void semRespostaAvisaUmaVezSo()
    {
        EscritorPreso preso;
        ServicoImpressao servico(QString(), preso.funcao());
        // A 50 ms deadline: the held writer outlasts it, so the caller gets SemResposta instead of
        // waiting.
        servico.definirPrazoResposta(50);
        const DestinoImpressao cozinha = DestinoImpressao::deNome(QStringLiteral("COZINHA"));
        Recebido primeiro;
        servico.imprimir(ticket(), cozinha, primeiro.funcao());
        QTRY_COMPARE(primeiro.vezes, 1);
        QCOMPARE(primeiro.resultado.estado, ResultadoImpressao::Estado::SemResposta);
        QVERIFY2(primeiro.resultado.erro.contains(QStringLiteral("impressora \"COZINHA\"")), qPrintable(primeiro.resultado.erro));
        QVERIFY(primeiro.resultado.erro.contains(QStringLiteral("pode não ter saído")));

        // The late completion of the first job comes back before the second
        // job's (same target, same worker), and must not call again.
        servico.definirPrazoResposta(0);
        Recebido segundo;
        servico.imprimir(ticket(), cozinha, segundo.funcao());
        // Two permits: one for the first job, still held, and one for the second.
        preso.liberar.release(2);
        QTRY_COMPARE(segundo.vezes, 1);
        QVERIFY(segundo.resultado.ok());
        // The first job's late Impresso must not reach its callback a second time.
        QCOMPARE(primeiro.vezes, 1);
    }

    void contextoDestruidoNaoRecebe()
    {
        EscritorPreso preso;
        ServicoImpressao servico(QString(), preso.funcao());
        const DestinoImpressao cozinha = DestinoImpressao::deNome(QStringLiteral("COZINHA"));
        // A heap object used as the callback's context so it can be deleted mid-job.
        auto *janela = new QObject;
        Recebido perdido, depois;
        servico.imprimir(ticket(), cozinha, janela, perdido.funcao());
        servico.imprimir(ticket(), cozinha, depois.funcao());
        // Deleted while the jobs are still held, so the callback tied to it must be dropped.
        delete janela;
        preso.liberar.release(2);
        // The second job is queued behind the first on the same target, so once it is delivered
        // the first has finished too, and perdido can be checked.
        QTRY_COMPARE(depois.vezes, 1);
        QCOMPARE(perdido.vezes, 0);
    }

    void excecaoNoEscritorEFalha()
    {
        // The writer throws. The service must turn the exception into a failure whose message
        // starts with the target description.
        ServicoImpressao servico(QString(), [](const DocumentoImpresso &, const DestinoImpressao &) -> ResultadoImpressao {
            throw std::runtime_error("porta serial fechada");
        });
        Recebido recebido;
        servico.imprimir(ticket(), DestinoImpressao::deNome(QStringLiteral("BAR")), recebido.funcao());
        QTRY_COMPARE(recebido.vezes, 1);
        QCOMPARE(recebido.resultado.erro, QStringLiteral("Não foi possível imprimir na impressora \"BAR\": porta serial fechada"));
        // The synchronous path reports the same message as the asynchronous one.
        QCOMPARE(servico.imprimirAgora(ticket(), DestinoImpressao::deNome(QStringLiteral("BAR"))).erro, recebido.resultado.erro);
    }

    void encerrarImprimeOQueFicouNaFila()
    {
        QTemporaryDir tmp;
        {
            // Jobs built with a default-constructed DestinoImpressao resolve to this "pdf:"
            // folder.
            ServicoImpressao servico(QStringLiteral("pdf:") + tmp.path());
            // The service is destroyed at the closing brace with these jobs possibly still queued.
            // Four PDFs afterwards show the destructor prints them first.
            for (int i = 0; i < 4; ++i)
                servico.imprimir(ticket(QString::number(i)), DestinoImpressao(), [](const ResultadoImpressao &) {});
        }
        QCOMPARE(QDir(tmp.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 4);
    }

    // A printer that never answers does not hold the program's exit past
    // the closing time: its worker is left behind, said in the log, and the
    // job's own bookkeeping still runs once the printer lets go.
    void encerrarNaoEsperaImpressoraPresa()
    {
        // Shared so the writer and the bookkeeping function keep the semaphores alive after the
        // service's scope ends.
        const auto soltar = std::make_shared<QSemaphore>();
        const auto registrado = std::make_shared<QSemaphore>();
        {
            ServicoImpressao servico(QString(), [soltar](const DocumentoImpresso &, const DestinoImpressao &) {
                soltar->acquire();
                return ResultadoImpressao{ResultadoImpressao::Estado::Impresso, {}, {}, false};
            });
            // A 100 ms shutdown deadline. The writer blocks on soltar, so destruction must give up
            // on it.
            servico.definirPrazoEncerramento(100);
            // The second function is expected to run once the writer returns, even after the
            // service is gone. It releases registrado only on success.
            servico.imprimir(ticket(), DestinoImpressao::deNome(QStringLiteral("COZINHA")), this, [](const ResultadoImpressao &) {},
                             [registrado](const ResultadoImpressao &r) {
                                 if (r.ok())
                                     registrado->release();
                             });
            // Registered before the closing brace because the destructor emits the warning. The
            // test fails if the warning never comes.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("COZINHA.*deixada para terminar sozinha")));
        }
        // The service is gone but the writer is still blocked, so no bookkeeping has run yet.
        QCOMPARE(registrado->available(), 0);
        soltar->release();
        // Releasing the writer lets the abandoned worker finish, and its bookkeeping must follow
        // within 10 s.
        QVERIFY(registrado->tryAcquire(1, 10000));
    }
};

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because a
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TstImpressao)
#include "tst_impressao.moc"
