/*
 * Builds and sends the simulated scale's replies for four protocol families. Bytes arriving from
 * the pseudo-terminal go to chegaram, which collects them in m_entrada for the request-driven
 * families, cuts out each complete request and calls responder once per request. The continuous
 * family ignores input and is driven by a 50 ms timer that abrir starts. responder asks resposta
 * for the frame matching the family, state and weight, then writes and emits it unless it is
 * empty.
 */
#include "simulador.h"

#include <cmath>

namespace {

constexpr char STX = '\x02';
constexpr char ETX = '\x03';
constexpr char ENQ = '\x05';
constexpr char CR = '\r';

// The weight is converted to whole grams, rounded and made non-negative, because the sign travels
// in state codes or flags; for example 1.25 kg gives 1250.
int gramas(double kg)
{
    return static_cast<int>(std::lround(std::fabs(kg) * 1000.0));
}

QByteArray digitos(int valor, int largura)
{
    // The number is zero-padded to the width, and the true argument cuts longer text to its first
    // characters; for example (42, 5) gives "00042".
    return QByteArray::number(valor).rightJustified(largura, '0', true);
}

QByteArray enq(SimuladorBalanca::Estado estado, double kg)
{
    using E = SimuladorBalanca::Estado;
    QByteArray campo;
    switch (estado) {
    case E::Instavel:
        campo = "IIIII";
        break;
    case E::Negativo:
        campo = "NNNNN";
        break;
    case E::Sobrecarga:
        campo = "SSSSS";
        break;
    case E::Estavel:
        // In the stable state the weight decides the reply. Below zero it answers as negative,
        // zero grams sends nothing, over 99999 g it answers as overload, and otherwise it sends
        // five digits, so 1.25 kg gives STX "01250" ETX.
        if (kg < 0)
            campo = "NNNNN";
        else if (gramas(kg) == 0)
            return {}; // an empty plate answers nothing
        else if (gramas(kg) > 99999)
            campo = "SSSSS";
        else
            campo = digitos(gramas(kg), 5);
        break;
    case E::Mudo:
        return {};
    }
    return STX + campo + ETX;
}

// STX SWA SWB SWC, 6 weight digits, 6 tare digits, CR, checksum.
QByteArray continuo(SimuladorBalanca::Estado estado, double kg)
{
    using E = SimuladorBalanca::Estado;
    if (estado == E::Mudo)
        return {};
    const char swa = 0x20 | 0x08 | 0x05; // increment x1, XXX.XXX
    char swb = 0x20 | 0x10;               // kg
    if (estado == E::Negativo || (estado == E::Estavel && kg < 0))
        swb |= 0x02;
    if (estado == E::Sobrecarga)
        swb |= 0x04;
    if (estado == E::Instavel)
        swb |= 0x08;
    QByteArray quadro;
    quadro += STX;
    quadro += swa;
    quadro += swb;
    quadro += char(0x20);
    quadro += digitos(std::min(gramas(kg), 999999), 6);
    quadro += "000000";
    quadro += CR;
    // The low 7 bits of each byte from STX to CR are summed, and the appended byte is the negation
    // modulo 128. For example, a sum of 300 (44 modulo 128) appends 84, and 44 + 84 = 128.
    int soma = 0;
    for (char c : quadro)
        soma += static_cast<unsigned char>(c) & 0x7F;
    quadro += static_cast<char>(-soma & 0x7F);
    return quadro;
}

QByteArray comandoW(SimuladorBalanca::Estado estado, double kg)
{
    using E = SimuladorBalanca::Estado;
    // Each non-stable reply is STX, '?', 0x40 plus one flag, and CR. A stable, non-negative weight
    // instead gives two digits of kilograms, a dot and three digits, so 1.25 kg gives "01.250".
    char status = 0x40;
    switch (estado) {
    case E::Mudo:
        return {};
    case E::Instavel:
        status |= 0x01;
        break;
    case E::Sobrecarga:
        status |= 0x02;
        break;
    case E::Negativo:
        status |= 0x04;
        break;
    case E::Estavel:
        if (kg < 0) {
            status |= 0x04;
            break;
        }
        return STX + digitos(gramas(kg) / 1000, 2) + '.' + digitos(gramas(kg) % 1000, 3) + CR;
    }
    return QByteArray() + STX + '?' + status + CR;
}

// monitor: the request was "S14", whose stable answer is "S144" + weight.
QByteArray s11(SimuladorBalanca::Estado estado, double kg, bool monitor)
{
    using E = SimuladorBalanca::Estado;
    switch (estado) {
    case E::Mudo:
        return {};
    case E::Instavel:
        return "S141\r";
    case E::Sobrecarga:
        return "S142\r";
    case E::Negativo:
        return "S145\r";
    case E::Estavel:
        break;
    }
    if (kg < 0)
        return "S145\r";
    if (gramas(kg) == 0)
        return "S143\r";
    return (monitor ? "S144" : "S11") + digitos(std::min(gramas(kg), 99999), 5) + CR;
}

} // namespace

SimuladorBalanca::SimuladorBalanca(Familia familia, QObject *parent) : QObject(parent), m_familia(familia)
{
    m_fluxo.setInterval(50);
    connect(&m_terminal, &TerminalPty::chegaram, this, &SimuladorBalanca::chegaram);
    connect(&m_fluxo, &QTimer::timeout, this, &SimuladorBalanca::responder);
}

bool SimuladorBalanca::abrir(QString *erro)
{
    if (!m_terminal.abrir(erro))
        return false;
    if (m_familia == Familia::Continuo)
        m_fluxo.start();
    return true;
}

std::optional<SimuladorBalanca::Familia> SimuladorBalanca::familiaPorNome(const QString &nome)
{
    if (nome == QLatin1String("enq"))
        return Familia::Enq;
    if (nome == QLatin1String("continuo"))
        return Familia::Continuo;
    if (nome == QLatin1String("w"))
        return Familia::ComandoW;
    if (nome == QLatin1String("s11"))
        return Familia::S11;
    return std::nullopt;
}

QByteArray SimuladorBalanca::resposta() const
{
    switch (m_familia) {
    case Familia::Continuo:
        return continuo(m_estado, m_kg);
    case Familia::ComandoW:
        return comandoW(m_estado, m_kg);
    case Familia::S11:
        return s11(m_estado, m_kg, m_monitor);
    case Familia::Enq:
        break;
    }
    return enq(m_estado, m_kg);
}

void SimuladorBalanca::chegaram(const QByteArray &bytes)
{
    if (m_familia == Familia::Continuo)
        return; // it talks, it does not listen
    m_entrada += bytes;
    for (;;) {
        qsizetype fim = -1;
        switch (m_familia) {
        case Familia::Enq:
            fim = m_entrada.indexOf(ENQ);
            break;
        case Familia::ComandoW:
            fim = m_entrada.indexOf('W');
            break;
        // A CR-ended line that ends with neither S11 nor S14 is discarded and the loop searches
        // again, so noise before a valid request is skipped. m_monitor records whether S14
        // arrived, which picks the S144 prefix.
        case Familia::S11: {
            // "S11" CR or "S14" CR
            const qsizetype cr = m_entrada.indexOf(CR);
            if (cr >= 0 && !m_entrada.left(cr).endsWith("S11") && !m_entrada.left(cr).endsWith("S14")) {
                m_entrada.remove(0, cr + 1);
                continue;
            }
            fim = cr;
            m_monitor = cr >= 0 && m_entrada.left(cr).endsWith("S14");
            break;
        }
        case Familia::Continuo:
            break;
        }
        if (fim < 0)
            break;
        m_entrada.remove(0, fim + 1);
        ++m_pedidos;
        responder();
    }
    // After every complete request has been answered, a leftover buffer longer than 64 bytes is
    // cleared, so unmatched input cannot grow without bound.
    if (m_entrada.size() > 64)
        m_entrada.clear();
}

void SimuladorBalanca::responder()
{
    const QByteArray r = resposta();
    // Empty replies send and emit nothing, so the verbose log lists only bytes actually written.
    if (r.isEmpty())
        return;
    m_terminal.escrever(r);
    emit respondeu(r);
}
