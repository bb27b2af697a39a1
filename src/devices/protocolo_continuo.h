#pragma once

#include "protocolo_balanca.h"

// Toledo continuous output (9091, 8530, 8540 and the indicators that copy
// it): the scale streams "STX SWA SWB SWC" + 6 weight digits [+ 6 tare
// digits] + CR, optionally followed by a checksum byte. Nothing is sent to
// it. The status bytes carry the decimal point, sign, overload, motion and
// unit. 7 data bits, even parity.
//
// Whether the indicator adds the checksum is one of its settings, so the
// first frame tells: the byte after CR is either the next frame's STX or the
// checksum, which is then checked on every frame.
class ProtocoloContinuo : public ProtocoloBalanca
{
public:
    enum class Checksum { Detectar, Com, Sem };

    explicit ProtocoloContinuo(Checksum checksum = Checksum::Detectar) : m_checksum(checksum) {}

    ConfigSerial serial() const override { return {QSerialPort::Data7, QSerialPort::EvenParity, QSerialPort::OneStop}; }
    QByteArray pedido() const override { return {}; }
    std::optional<LeituraPeso> interpretar(QByteArray &recebido) override;

    // The checksum byte of a frame from STX to CR: the two's complement of
    // the sum of the low 7 bits of its characters.
    static char checksum(QByteArrayView quadro);

private:
    static LeituraPeso ler(QByteArrayView quadro);
    Checksum m_checksum;
};
