#pragma once

#include "protocolo_balanca.h"

// Scanner-scales (Magellan): the host sends "S11" CR; a stable weight in
// range comes back as "S11" + five digits in grams + CR, anything else as
// the monitor answer "S14" + state [+ weight] + CR: 0 cannot find zero,
// 1 unstable, 2 over capacity, 3 stable zero, 4 stable weight, 5 under
// zero. 7 data bits, even parity, as the single-cable interface sets it.
class ProtocoloS11 : public ProtocoloBalanca
{
public:
    ConfigSerial serial() const override { return {QSerialPort::Data7, QSerialPort::EvenParity, QSerialPort::OneStop}; }
    QByteArray pedido() const override { return QByteArrayLiteral("S11\r"); }
    std::optional<LeituraPeso> interpretar(QByteArray &recebido) override;

private:
    static LeituraPeso ler(QByteArrayView campo);
};
