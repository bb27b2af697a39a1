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
    for (;;) {
        const qsizetype inicio = recebido.indexOf(Quadro::STX);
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
        // The status byte never is CR (bit 6 is always set), so the first CR
        // ends the frame.
        const qsizetype fim = recebido.indexOf(Quadro::CR, 1);
        if (fim < 0) {
            if (recebido.size() - 1 > kMaxCampo) {
                recebido.remove(0, 1);
                return LeituraPeso::so(LeituraPeso::Situacao::Invalida);
            }
            return std::nullopt;
        }
        const QByteArray campo = recebido.mid(1, fim - 1);
        const qsizetype outro = campo.lastIndexOf(Quadro::STX);
        if (outro >= 0) {
            recebido.remove(0, outro + 1);
            continue;
        }
        recebido.remove(0, fim + 1);
        return ler(campo);
    }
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
