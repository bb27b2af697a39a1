#include "protocolo_enq.h"

namespace {

// The longest field any model sends ("PP.PPP" plus room); a start without
// an end past this is a broken frame, not a slow one.
constexpr qsizetype kMaxCampo = 8;

qsizetype fimDeQuadro(const QByteArray &bytes, qsizetype de, qsizetype ate)
{
    for (qsizetype i = de; i < ate; ++i)
        if (bytes[i] == Quadro::ETX || bytes[i] == Quadro::CR)
            return i;
    return -1;
}

} // namespace

std::optional<LeituraPeso> ProtocoloEnq::interpretar(QByteArray &recebido)
{
    for (;;) {
        const qsizetype inicio = recebido.indexOf(Quadro::STX);
        // An end with no start before it: the start was lost on the line.
        const qsizetype fimSolto = fimDeQuadro(recebido, 0, inicio < 0 ? recebido.size() : inicio);
        if (fimSolto >= 0) {
            recebido.remove(0, fimSolto + 1);
            return LeituraPeso::so(LeituraPeso::Situacao::Invalida);
        }
        if (inicio < 0) {
            recebido.clear();
            return std::nullopt;
        }
        recebido.remove(0, inicio);

        const qsizetype fim = fimDeQuadro(recebido, 1, recebido.size());
        if (fim < 0) {
            if (recebido.size() - 1 > kMaxCampo) {
                recebido.remove(0, 1);
                return LeituraPeso::so(LeituraPeso::Situacao::Invalida);
            }
            return std::nullopt;
        }
        const QByteArray campo = recebido.mid(1, fim - 1);
        // A second start inside: the first one was a broken frame.
        const qsizetype outroInicio = campo.lastIndexOf(Quadro::STX);
        if (outroInicio >= 0) {
            recebido.remove(0, outroInicio + 1);
            continue;
        }
        recebido.remove(0, fim + 1);
        return ler(campo);
    }
}

LeituraPeso ProtocoloEnq::ler(QByteArrayView campo)
{
    using S = LeituraPeso::Situacao;
    // "ddddd" in grams, or "PP.PPP" in kilograms: five figures either way.
    const qsizetype ponto = campo.indexOf('.');
    QByteArray corpo = campo.toByteArray();
    if (ponto >= 0) {
        if (ponto < 1 || ponto != campo.size() - 4 || campo.count('.') != 1)
            return LeituraPeso::so(S::Invalida);
        corpo.remove(ponto, 1);
    } else if (campo.size() != 5) {
        return LeituraPeso::so(S::Invalida);
    }
    if (Quadro::so(corpo, 'I'))
        return LeituraPeso::so(S::Instavel);
    if (Quadro::so(corpo, 'N'))
        return LeituraPeso::negativo();
    if (Quadro::so(corpo, 'S'))
        return LeituraPeso::so(S::Sobrecarga);
    if (Quadro::digitos(corpo))
        return LeituraPeso::estavel(corpo.toInt() / 1000.0);
    return LeituraPeso::so(S::Invalida);
}
