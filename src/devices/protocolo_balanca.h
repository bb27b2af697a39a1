#pragma once

#include "leitura_peso.h"

#include <QByteArray>
#include <QByteArrayView>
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

// The first frame "STX field end" at the front of the bytes received (end:
// any byte of fins), taken out of them with whatever came before it. An end
// with no start before it, or a start with no end within maxCampo bytes, is
// a broken frame; a second start inside a frame means the first was one,
// and the frame from the second start is read instead.
struct Recorte
{
    enum class Tipo {
        Falta,    // the frame is still on its way
        Quebrado, // read as an invalid weight
        Campo
    };
    Tipo tipo = Tipo::Falta;
    QByteArray campo;
};
Recorte recortar(QByteArray &recebido, QByteArrayView fins, qsizetype maxCampo);
// The reading of a frame: nothing while it is on its way, an invalid
// weight for a broken one, ler's for a whole field.
std::optional<LeituraPeso> lerRecorte(const Recorte &r, LeituraPeso (*ler)(QByteArrayView campo));

} // namespace Quadro
