#pragma once

#include "destino_impressao.h"

#include <QByteArray>
#include <QString>

// How long a thermal printer may take at each step, in milliseconds.
struct PrazosEscPos
{
    int conexao = 3000;
    int estado = 2000;             // a network printer must answer DLE EOT
    int estadoDispositivo = 500;   // a device may be one-way: no answer, no check
    int escrita = 10000;
};

// Sends ESC/POS bytes to an escpos:// or escpos: target on the calling
// thread: asks the offline status (DLE EOT 2) and the paper sensor
// (DLE EOT 4) first and refuses to print with "tampa aberta" or
// "sem papel", then writes every byte. Returns the reason for the
// operator (Portuguese) when nothing or not everything was sent; empty
// once the printer has taken all the bytes.
QString enviarEscPos(const QByteArray &bytes, const DestinoImpressao &destino, const PrazosEscPos &prazos = {});
