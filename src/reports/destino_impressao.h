#pragma once

#include <QString>

// Where a print job goes: the printer that stands for "Default", a printer
// named by the station, a folder that receives each job as a new PDF file
// (a name of the form "pdf:DIR"), or a thermal printer spoken to in ESC/POS
// without a driver: "escpos://HOST[:PORT]" (raw TCP, port 9100 when
// omitted; "[::1]:9100" for IPv6) or "escpos:DEVICE" (/dev/usb/lp0, a
// serial port; "escpos:/dev/ttyUSB0@19200" gives a serial port's speed,
// 9600 when omitted).
struct DestinoImpressao
{
    enum class Tipo { Padrao, Nomeada, Pdf, EscPosRede, EscPosDispositivo };
    static constexpr int kPortaEscPos = 9100;
    static constexpr int kVelocidadeSerial = 9600;
    Tipo tipo = Tipo::Padrao;
    QString nome;     // printer name (Nomeada)
    QString pasta;    // folder (Pdf)
    QString endereco; // host (EscPosRede) or device file (EscPosDispositivo)
    int porta = 0;    // EscPosRede; a serial port's speed for EscPosDispositivo (0: kVelocidadeSerial)

    static DestinoImpressao deNome(const QString &nome);
    // The name deNome reads back into this target ("" for Padrao).
    QString paraNome() const;
    QString descricao() const;

    // The target a Padrao stands for on this station: nomePadrao (the
    // --impressora-padrao option, itself a name such as "pdf:DIR"), or the
    // system's default printer when nomePadrao is empty or "Default".
    // Other targets are returned unchanged.
    DestinoImpressao resolver(const QString &nomePadrao) const;

    bool operator==(const DestinoImpressao &) const = default;
};
