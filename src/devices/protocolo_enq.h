#pragma once

#include "protocolo_balanca.h"

// ENQ request, STX/ETX answer, 8N1: the protocol of the Brazilian retail
// computing scales. The host sends ENQ; the scale answers STX, five digits
// in grams and ETX ("STX PP.PPP CR" on some models), or the field filled
// with I (unstable), N (negative) or S (overload). On an empty plate it
// sends nothing at all, so an empty plate reads as no answer.
//
// It is also the protocol of every model whose own protocol is not public:
// most scales of that market speak it or can be set to it.
class ProtocoloEnq : public ProtocoloBalanca
{
public:
    ConfigSerial serial() const override { return {}; }
    QByteArray pedido() const override { return QByteArray(1, Quadro::ENQ); }
    std::optional<LeituraPeso> interpretar(QByteArray &recebido) override;

private:
    static LeituraPeso ler(QByteArrayView campo);
};
