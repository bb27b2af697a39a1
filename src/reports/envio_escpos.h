#pragma once

#include "destino_impressao.h"

#include <QByteArray>
#include <QString>

// How long a thermal printer may take at each step, in milliseconds.
struct PrazosEscPos
{
    int conexao = 3000;
    int estado = 2000;             // a network printer must answer DLE EOT, before and after the ticket
    int estadoDispositivo = 500;   // a device may be one-way: no answer, no check
    int escrita = 10000;
};

// Sends ESC/POS bytes to an escpos:// or escpos: target on the calling
// thread: asks the offline status (DLE EOT 2) and the paper sensor
// (DLE EOT 4) first and refuses to print with "tampa aberta" or
// "sem papel", then writes every byte and asks the status once more behind
// the last one. Returns the reason for the operator (Portuguese) when the
// ticket is not known to be in the printer; empty once the printer has
// answered that last question (a network printer, a serial printer that
// answers) or, for a device that never answers (one-way cable, a USB
// device file), once every byte has been handed to the system.
// talvezImpresso, on failure: some of the ticket may have reached the
// printer (a reprint may be a second copy).
QString enviarEscPos(const QByteArray &bytes, const DestinoImpressao &destino, const PrazosEscPos &prazos = {},
                     bool *talvezImpresso = nullptr);
