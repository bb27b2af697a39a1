/*
 * Turns laid-out pages into ESC/POS bytes for an 80 mm thermal printer and reads the printer's
 * one-byte status answers. documento first groups a page's elements into lines by their top. It
 * then maps each element's millimetre position to a column and wraps its text with quebrar.
 * Finally it writes spaces, ESC ! mode changes and text converted by paraCp860, which falls back
 * to the unaccented letter through byteCp860. respostaValida, problemaOffline and problemaPapel
 * turn the answers to DLE EOT 2 and 4 into the operator's reason.
 */
#include "escpos.h"

#include <QList>
#include <algorithm>
#include <cmath>

namespace EscPos {

namespace {

// CP860 from 0x80 to 0xFF.
constexpr char16_t kCp860Alto[] = u"ÇüéâãàÁçêÊèÍÔìÃÂÉÀÈôõòÚùÌÕÜ¢£Ù₧ÓáíóúñÑªº¿Ò¬½¼¡«»"
                                  u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
                                  u"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
// A byte's index in the table is its value minus 0x80, so one missing or extra character would
// shift every byte after it.
static_assert(std::size(kCp860Alto) == 129, "128 characters and the terminator");

// An element 30 mm right of the leftmost one starts at column 30 / 1.5 = 20.
constexpr double kMmPorColuna = 1.5;
constexpr double kPontosDuplos = 14;

char byteCp860(char32_t c)
{
    // Printable ASCII is its own byte; control characters fall through and are never sent raw.
    if (c >= 0x20 && c < 0x7F)
        return static_cast<char>(c);
    for (int i = 0; i < 128; ++i) {
        if (kCp860Alto[i] == c)
            return static_cast<char>(0x80 + i);
    }
    // Zero means "no byte", which callers replace.
    return 0;
}

struct Trecho
{
    int coluna = 0;
    QString texto;
    char modo = 0; // ESC ! n
};

// Bit 0x20 of ESC ! doubles the width, so each character fills two columns.
int larguraDoModo(char modo) { return (modo & 0x20) ? 2 : 1; }

// The text in pieces of at most cabem characters, broken at spaces where
// a word fits on a line.
QStringList quebrar(const QString &texto, int cabem)
{
    QStringList partes;
    QString resto = texto.trimmed();
    while (resto.size() > cabem) {
        // The search starts at index cabem, so a space right after a full piece still breaks
        // there: "ab cd" with cabem 2 gives "ab" and "cd".
        qsizetype corte = resto.lastIndexOf(QLatin1Char(' '), cabem);
        // No usable space means one long word, cut hard at cabem.
        if (corte <= 0)
            corte = cabem;
        partes.append(resto.left(corte).trimmed());
        resto = resto.mid(corte).trimmed();
    }
    partes.append(resto);
    return partes;
}

} // namespace

QByteArray paraCp860(const QString &texto)
{
    QByteArray saida;
    saida.reserve(texto.size());
    for (const char32_t c : texto.toUcs4()) {
        // Newline and tab would move the printer off its row.
        if (c == U'\n' || c == U'\t') {
            saida.append(' ');
            continue;
        }
        char b = byteCp860(c);
        if (!b) {
            // A letter the page lacks: its base letter (decomposition drops the accent).
            const QString base = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D);
            // Decomposition puts the base letter first: "ē" gives "e" plus a combining macron, and
            // "e" is in the page.
            b = base.isEmpty() ? 0 : byteCp860(base.at(0).unicode());
        }
        saida.append(b ? b : '?');
    }
    return saida;
}

QByteArray documento(const DocumentoImpresso &doc)
{
    QByteArray saida;
    saida.append("\x1b\x40", 2);     // ESC @: reset
    saida.append("\x1b\x74\x03", 3); // ESC t 3: CP860

    for (const PaginaImpressa &pagina : doc.paginas) {
        // Columns are counted from the leftmost element, so the page's left margin costs no
        // columns.
        double esquerda = pagina.tamanho.width();
        for (const ElementoPagina &e : pagina.elementos)
            esquerda = std::min(esquerda, e.retangulo.left());

        QList<ElementoPagina> elementos = pagina.elementos;
        std::stable_sort(elementos.begin(), elementos.end(), [](const ElementoPagina &a, const ElementoPagina &b) {
            return a.retangulo.top() < b.retangulo.top();
        });

        double fundoAnterior = -1;
        for (qsizetype i = 0; i < elementos.size();) {
            // The elements that start within 1 mm of the first make one line.
            const double topo = elementos.at(i).retangulo.top();
            qsizetype fim = i;
            double fundo = topo;
            // Tops are compared with the line's first element, not chained: tops 10.0, 10.8 and
            // 11.5 give one line of two, then a new line.
            while (fim < elementos.size() && elementos.at(fim).retangulo.top() - topo < 1.0) {
                fundo = std::max(fundo, elementos.at(fim).retangulo.bottom());
                ++fim;
            }
            // A gap of over 3 mm below the previous line becomes a blank printer line.
            if (fundoAnterior >= 0 && topo - fundoAnterior > 3.0)
                saida.append('\n');
            fundoAnterior = fundo;

            QList<QList<Trecho>> linhas; // printer rows of this line
            // Rows are created on demand, so piece n of a wrapped text lands n rows down.
            const auto emLinha = [&linhas](qsizetype n) -> QList<Trecho> & {
                while (linhas.size() <= n)
                    linhas.append(QList<Trecho>());
                return linhas[n];
            };
            for (qsizetype k = i; k < fim; ++k) {
                const ElementoPagina &e = elementos.at(k);
                const int coluna = std::clamp(static_cast<int>(std::lround((e.retangulo.left() - esquerda) / kMmPorColuna)),
                                              0, kColunas - 1);
                int largura = std::max(1, static_cast<int>(std::lround(e.retangulo.width() / kMmPorColuna)));
                // The width is cut so the element ends by column kColunas.
                largura = std::min(largura, kColunas - coluna);
                if (e.tipo == ElementoPagina::Tipo::Preenchimento) {
                    emLinha(0).append(Trecho{coluna, QString(largura, QLatin1Char('-')), 0});
                    continue;
                }
                char modo = 0;
                if (e.fonte.pontos >= kPontosDuplos)
                    modo |= 0x30; // double height and width
                if (e.fonte.peso >= QFont::Bold)
                    modo |= 0x08; // emphasised
                // 20 columns in double width hold 10 characters.
                const int cabem = std::max(1, largura / larguraDoModo(modo));
                const QStringList partes = quebrar(e.texto, cabem);
                for (qsizetype linha = 0; linha < partes.size(); ++linha) {
                    const QString &parte = partes.at(linha);
                    int deslocamento = 0;
                    // The slack is counted in printed columns: cabem 10, a piece of 6, double
                    // width: sobra 8, centred shift 4.
                    const int sobra = (cabem - static_cast<int>(parte.size())) * larguraDoModo(modo);
                    if (e.alinhamento & Qt::AlignHCenter)
                        deslocamento = sobra / 2;
                    else if (e.alinhamento & Qt::AlignRight)
                        deslocamento = sobra;
                    emLinha(linha).append(Trecho{coluna + deslocamento, parte, modo});
                }
            }
            for (QList<Trecho> &trechos : linhas) {
                // posicao only grows, so a piece that overlaps the previous one is printed right
                // after it instead.
                std::stable_sort(trechos.begin(), trechos.end(), [](const Trecho &a, const Trecho &b) { return a.coluna < b.coluna; });
                int posicao = 0;
                char modoAtual = 0;
                for (const Trecho &t : trechos) {
                    if (t.coluna > posicao) {
                        // Padding is printed in the plain mode, so it is never doubled.
                        if (modoAtual != 0) {
                            saida.append("\x1b\x21\x00", 3);
                            modoAtual = 0;
                        }
                        saida.append(QByteArray(t.coluna - posicao, ' '));
                        posicao = t.coluna;
                    }
                    if (t.modo != modoAtual) {
                        saida.append("\x1b\x21", 2);
                        saida.append(t.modo);
                        modoAtual = t.modo;
                    }
                    saida.append(paraCp860(t.texto));
                    // Double-width text advances two columns per character.
                    posicao += static_cast<int>(t.texto.size()) * larguraDoModo(t.modo);
                }
                // Each row ends plain, so the next one starts from mode 0.
                if (modoAtual != 0)
                    saida.append("\x1b\x21\x00", 3);
                saida.append('\n');
            }
            i = fim;
        }
    }
    // The feeds carry the last line past the cutter.
    saida.append("\n\n\n", 3);
    saida.append("\x1d\x56\x42\x00", 4); // GS V 66 0: feed to the cutter, partial cut
    return saida;
}

bool respostaValida(char byte)
{
    const auto b = static_cast<unsigned char>(byte);
    // Bit 2 lies outside the mask, so 0x16 (cover open) is still a valid answer.
    return (b & 0x93) == 0x12;
}

QString problemaOffline(char resposta)
{
    const auto b = static_cast<unsigned char>(resposta);
    // Only the first matching bit is reported: 0x36 gives "tampa aberta", not "sem papel".
    if (b & 0x04)
        return QStringLiteral("tampa aberta");
    if (b & 0x20)
        return QStringLiteral("sem papel");
    if (b & 0x40)
        return QStringLiteral("a impressora está em erro");
    return {};
}

QString problemaPapel(char resposta)
{
    const auto b = static_cast<unsigned char>(resposta);
    // Both bits are needed: 0x72 gives "sem papel", 0x32 gives nothing.
    if ((b & 0x60) == 0x60)
        return QStringLiteral("sem papel");
    return {};
}

} // namespace EscPos
