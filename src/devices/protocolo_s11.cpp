/*
 * Reads the answers of the S11/S14 scanner-scale protocol. interpretar cuts frames from 'S' to CR
 * out of the received bytes, the way Quadro::recortar does with STX, and ler turns the text before
 * the CR into a reading.
 */
#include "protocolo_s11.h"

namespace {

constexpr qsizetype kMaxQuadro = 12; // "S144" + five digits, and room

} // namespace

std::optional<LeituraPeso> ProtocoloS11::interpretar(QByteArray &recebido)
{
    for (;;) {
        const qsizetype inicio = recebido.indexOf('S');
        // A CR before the first 'S' closes a frame whose start was lost.
        const qsizetype fimSolto = recebido.left(inicio < 0 ? recebido.size() : inicio).indexOf(Quadro::CR);
        if (fimSolto >= 0) {
            recebido.remove(0, fimSolto + 1);
            return LeituraPeso::so(LeituraPeso::Situacao::Invalida);
        }
        if (inicio < 0) {
            recebido.clear();
            return std::nullopt;
        }
        recebido.remove(0, inicio);
        const qsizetype fim = recebido.indexOf(Quadro::CR);
        if (fim < 0) {
            // Unlike recortar's limit, this one counts the 'S' itself.
            if (recebido.size() > kMaxQuadro) {
                recebido.remove(0, 1);
                return LeituraPeso::so(LeituraPeso::Situacao::Invalida);
            }
            return std::nullopt;
        }
        const QByteArray campo = recebido.left(fim);
        const qsizetype outro = campo.lastIndexOf('S');
        // Index 0 is this frame's own 'S', so only a later one moves the start.
        if (outro > 0) {
            recebido.remove(0, outro);
            continue;
        }
        recebido.remove(0, fim + 1);
        return ler(campo);
    }
}

LeituraPeso ProtocoloS11::ler(QByteArrayView campo)
{
    using S = LeituraPeso::Situacao;
    auto gramas = [](QByteArrayView d) {
        return d.size() == 5 && Quadro::digitos(d) ? LeituraPeso::estavel(d.toByteArray().toInt() / 1000.0)
                                                   : LeituraPeso::so(S::Invalida);
    };
    // "S11" is followed directly by the gram digits; "S11" alone is invalid, because gramas needs
    // exactly five digits.
    if (campo.startsWith("S11"))
        return gramas(campo.sliced(3));
    // Rejecting "S14" alone keeps campo[3] in range.
    if (!campo.startsWith("S14") || campo.size() < 4)
        return LeituraPeso::so(S::Invalida);
    const QByteArrayView resto = campo.sliced(4);
    switch (campo[3]) {
    case '4':
        return gramas(resto);
    case '3':
        // Stable zero may come with no digits or with zeros, e.g. "S14300000" reads 0 kg.
        return resto.isEmpty() || Quadro::so(resto, '0') ? LeituraPeso::estavel(0.0) : LeituraPeso::so(S::Invalida);
    case '1':
        return LeituraPeso::so(S::Instavel);
    case '2':
        return LeituraPeso::so(S::Sobrecarga);
    case '5':
        return LeituraPeso::negativo();
    default: // 0: the scale cannot find its zero
        return LeituraPeso::so(S::Invalida);
    }
}
