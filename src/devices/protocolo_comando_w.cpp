#include "protocolo_comando_w.h"

namespace {

constexpr qsizetype kMaxCampo = 10;

char bits7(char c)
{
    return static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
}

} // namespace

std::optional<LeituraPeso> ProtocoloComandoW::interpretar(QByteArray &recebido)
{
    // The status byte never is CR (bit 6 is always set), so the first CR
    // ends the frame.
    return Quadro::lerRecorte(Quadro::recortar(recebido, QByteArrayView(&Quadro::CR, 1), kMaxCampo), ler);
}

LeituraPeso ProtocoloComandoW::ler(QByteArrayView campo)
{
    using S = LeituraPeso::Situacao;
    if (campo.size() == 2 && campo[0] == '?') {
        const int status = bits7(campo[1]);
        if (!(status & 0x40))
            return LeituraPeso::so(S::Invalida);
        if (status & 0x02)
            return LeituraPeso::so(S::Sobrecarga);
        if (status & 0x01)
            return LeituraPeso::so(S::Instavel);
        if (status & 0x04)
            return LeituraPeso::negativo();
        return LeituraPeso::so(S::Invalida); // outside the zero range, or no reason given
    }
    // "WW.WWW": kilograms with three decimals.
    const qsizetype ponto = campo.indexOf('.');
    if (ponto < 1 || ponto != campo.size() - 4)
        return LeituraPeso::so(S::Invalida);
    const QByteArrayView inteiros = campo.first(ponto);
    const QByteArrayView decimais = campo.sliced(ponto + 1);
    if (!Quadro::digitos(inteiros) || !Quadro::digitos(decimais))
        return LeituraPeso::so(S::Invalida);
    return LeituraPeso::estavel(inteiros.toByteArray().toInt() + decimais.toByteArray().toInt() / 1000.0);
}
