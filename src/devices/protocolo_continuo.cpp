#include "protocolo_continuo.h"

#include <cmath>

namespace {

constexpr qsizetype kCurto = 1 + 3 + 6;  // CR of a frame without tare
constexpr qsizetype kLongo = 1 + 3 + 12; // CR of a frame with tare
constexpr double kLibra = 0.45359237;

int bits7(char c)
{
    return static_cast<unsigned char>(c) & 0x7F;
}

// Weight digits; indicators blank leading zeros with spaces.
std::optional<int> peso(QByteArrayView campo)
{
    int valor = 0;
    bool algum = false;
    for (char c : campo) {
        const int b = bits7(c);
        if (b == ' ' && !algum)
            continue;
        if (b < '0' || b > '9')
            return std::nullopt;
        valor = valor * 10 + (b - '0');
        algum = true;
    }
    return valor;
}

} // namespace

char ProtocoloContinuo::checksum(QByteArrayView quadro)
{
    int soma = 0;
    for (char c : quadro)
        soma += bits7(c);
    return static_cast<char>(-soma & 0x7F);
}

std::optional<LeituraPeso> ProtocoloContinuo::interpretar(QByteArray &recebido)
{
    using S = LeituraPeso::Situacao;
    for (;;) {
        const qsizetype inicio = recebido.indexOf(Quadro::STX);
        if (inicio < 0) {
            recebido.clear(); // the tail of a frame already under way
            return std::nullopt;
        }
        recebido.remove(0, inicio);
        if (recebido.size() <= kCurto)
            return std::nullopt;

        qsizetype fim = -1;
        if (bits7(recebido[kCurto]) == Quadro::CR)
            fim = kCurto;
        else if (recebido.size() <= kLongo)
            return std::nullopt;
        else if (bits7(recebido[kLongo]) == Quadro::CR)
            fim = kLongo;
        if (fim < 0) {
            // No end where one belongs: a start byte inside may be the real
            // start (a checksum can look like STX); otherwise it is garbage.
            const qsizetype outro = recebido.indexOf(Quadro::STX, 1);
            if (outro > 0 && outro <= kLongo) {
                recebido.remove(0, outro);
                continue;
            }
            recebido.remove(0, 1);
            return LeituraPeso::so(S::Invalida);
        }

        const QByteArrayView quadro(recebido.constData(), fim + 1);
        if (m_checksum != Checksum::Sem) {
            if (recebido.size() <= fim + 1)
                return std::nullopt; // the checksum, or the next STX, is still on its way
            const char seguinte = recebido[fim + 1];
            if (m_checksum == Checksum::Detectar)
                m_checksum = seguinte == Quadro::STX ? Checksum::Sem : Checksum::Com;
            if (m_checksum == Checksum::Com) {
                const bool confere = bits7(seguinte) == bits7(checksum(quadro));
                const LeituraPeso leitura = confere ? ler(quadro) : LeituraPeso::so(S::Invalida);
                recebido.remove(0, fim + 2);
                return leitura;
            }
        }
        const LeituraPeso leitura = ler(quadro);
        recebido.remove(0, fim + 1);
        return leitura;
    }
}

LeituraPeso ProtocoloContinuo::ler(QByteArrayView quadro)
{
    using S = LeituraPeso::Situacao;
    const int swa = bits7(quadro[1]);
    const int swb = bits7(quadro[2]);
    const int swc = bits7(quadro[3]);
    const std::optional<int> valor = peso(quadro.sliced(4, 6));
    // Bit 5 of SWA is always set: a cheap check that this is a status byte.
    if (!(swa & 0x20) || !valor)
        return LeituraPeso::so(S::Invalida);
    if (swb & 0x04)
        return LeituraPeso::so(S::Sobrecarga);
    if (swb & 0x08)
        return LeituraPeso::so(S::Instavel);
    if (swb & 0x40)
        return LeituraPeso::so(S::Invalida); // not zeroed since power-up

    // SWA bits 0-2: 0 -> XXXX00, 1 -> XXXXX0, 2 -> XXXXXX, 3 -> XXXXX.X ...
    const int casas = (swa & 0x07) - 2;
    double kg = *valor / std::pow(10.0, casas);
    if (swc & 0x01)
        kg /= 1000.0; // grams
    else if (!(swb & 0x10))
        kg *= kLibra; // pounds
    if (swb & 0x02)
        return LeituraPeso::negativo(kg);
    return LeituraPeso::estavel(kg);
}
