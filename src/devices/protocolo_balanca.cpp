/*
 * Shared frame helpers for the scale protocols. recortar takes one "STX field end" frame off the
 * front of the received bytes and leaves an incomplete frame in place for the next call;
 * lerRecorte then maps the cut to a reading through a protocol's own field parser.
 */
#include "protocolo_balanca.h"

#include <algorithm>

namespace Quadro {

bool so(QByteArrayView campo, char c)
{
    // An empty field is never a run, so it fails for every c.
    return !campo.isEmpty() && std::all_of(campo.begin(), campo.end(), [c](char x) { return x == c; });
}

bool digitos(QByteArrayView campo)
{
    return !campo.isEmpty() && std::all_of(campo.begin(), campo.end(), [](char x) { return x >= '0' && x <= '9'; });
}

namespace {

// Scanning from de lets the caller skip the STX at index 0.
qsizetype primeiroDe(const QByteArray &bytes, QByteArrayView fins, qsizetype de, qsizetype ate)
{
    for (qsizetype i = de; i < ate; ++i)
        if (fins.contains(bytes[i]))
            return i;
    return -1;
}

} // namespace

Recorte recortar(QByteArray &recebido, QByteArrayView fins, qsizetype maxCampo)
{
    for (;;) {
        const qsizetype inicio = recebido.indexOf(STX);
        // An end with no start before it: the start was lost on the line.
        const qsizetype fimSolto = primeiroDe(recebido, fins, 0, inicio < 0 ? recebido.size() : inicio);
        if (fimSolto >= 0) {
            recebido.remove(0, fimSolto + 1);
            return {Recorte::Tipo::Quebrado, {}};
        }
        if (inicio < 0) {
            recebido.clear();
            return {};
        }
        recebido.remove(0, inicio);
        const qsizetype fim = primeiroDe(recebido, fins, 1, recebido.size());
        if (fim < 0) {
            // maxCampo counts the field only, not the STX; dropping just the STX lets a later
            // start be found.
            if (recebido.size() - 1 > maxCampo) {
                recebido.remove(0, 1);
                return {Recorte::Tipo::Quebrado, {}};
            }
            return {};
        }
        QByteArray campo = recebido.mid(1, fim - 1);
        // E.g. STX "1" STX "234" ETX: the front moves to the second STX, and the loop yields
        // "234".
        if (const qsizetype outro = campo.lastIndexOf(STX); outro >= 0) {
            recebido.remove(0, outro + 1);
            continue;
        }
        recebido.remove(0, fim + 1);
        return {Recorte::Tipo::Campo, std::move(campo)};
    }
}

std::optional<LeituraPeso> lerRecorte(const Recorte &r, LeituraPeso (*ler)(QByteArrayView campo))
{
    switch (r.tipo) {
    case Recorte::Tipo::Falta:
        return std::nullopt;
    case Recorte::Tipo::Quebrado:
        return LeituraPeso::so(LeituraPeso::Situacao::Invalida);
    case Recorte::Tipo::Campo:
        break;
    }
    return ler(r.campo);
}

} // namespace Quadro
