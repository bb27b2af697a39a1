#include "protocolo_enq.h"

namespace {

// The longest field any model sends ("PP.PPP" plus room); a start without
// an end past this is a broken frame, not a slow one.
constexpr qsizetype kMaxCampo = 8;

} // namespace

std::optional<LeituraPeso> ProtocoloEnq::interpretar(QByteArray &recebido)
{
    static constexpr char fins[] = {Quadro::ETX, Quadro::CR};
    return Quadro::lerRecorte(Quadro::recortar(recebido, QByteArrayView(fins, 2), kMaxCampo), ler);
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
