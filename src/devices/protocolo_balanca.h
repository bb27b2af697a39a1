#pragma once

#include "leitura_peso.h"

#include <QByteArray>
#include <QSerialPort>
#include <optional>

// Character settings of a protocol family; the baud rate is the station's.
struct ConfigSerial
{
    QSerialPort::DataBits dados = QSerialPort::Data8;
    QSerialPort::Parity paridade = QSerialPort::NoParity;
    QSerialPort::StopBits parada = QSerialPort::OneStop;

    friend bool operator==(const ConfigSerial &, const ConfigSerial &) = default;
};

// One protocol family: what to send to ask for a weight and how to read the
// answer. Implementations know nothing of ports or timers, so they are
// driven byte by byte in tests.
class ProtocoloBalanca
{
public:
    virtual ~ProtocoloBalanca() = default;

    virtual ConfigSerial serial() const = 0;
    // The bytes that ask for one weight; empty when the scale streams.
    virtual QByteArray pedido() const = 0;
    // Takes the bytes received so far. Once a whole frame is there it is
    // removed from recebido and its reading returned; until then nothing is
    // returned, and bytes that cannot start a frame are dropped.
    virtual std::optional<LeituraPeso> interpretar(QByteArray &recebido) = 0;
};

namespace Quadro {

inline constexpr char STX = '\x02';
inline constexpr char ETX = '\x03';
inline constexpr char ENQ = '\x05';
inline constexpr char CR = '\r';

// A run of one character ("IIIII"), the way several families blank the
// weight to say why there is none.
bool so(QByteArrayView campo, char c);
// Whole digits only, at least one.
bool digitos(QByteArrayView campo);

} // namespace Quadro
