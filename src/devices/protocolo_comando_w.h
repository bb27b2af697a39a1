#pragma once

#include "protocolo_balanca.h"

// The "W" command of the 8213-style checkout scales: the host sends W, the
// scale answers "STX WW.WWW CR" in kilograms, or "STX ? status CR" when it
// has no weight to give (status bits: 0 motion, 1 over capacity, 2 under
// zero, 3 outside the zero range; bit 6 always set). 7 data bits, even
// parity, as the single-cable scanner-scale interface sets it.
class ProtocoloComandoW : public ProtocoloBalanca
{
public:
    ConfigSerial serial() const override { return {QSerialPort::Data7, QSerialPort::EvenParity, QSerialPort::OneStop}; }
    QByteArray pedido() const override { return QByteArrayLiteral("W"); }
    std::optional<LeituraPeso> interpretar(QByteArray &recebido) override;

private:
    static LeituraPeso ler(QByteArrayView campo);
};
