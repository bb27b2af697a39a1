#pragma once

#include "protocolo_balanca.h"

#include <QString>
#include <memory>

enum class FamiliaBalanca {
    Enq,      // ENQ request, STX/ETX answer (ProtocoloEnq)
    Continuo, // Toledo continuous output (ProtocoloContinuo)
    ComandoW, // "W" command (ProtocoloComandoW)
    S11,      // S11/S14 commands of scanner-scales (ProtocoloS11)
};

// One entry of cfg.ini's list of models, numbered as the stations have them
// configured: 0 is no scale, 1 to 33 are the models below.
struct ModeloBalanca
{
    int numero;
    const char *nome;
    FamiliaBalanca familia;
    // False where no public description of the scale's own protocol exists
    // and ENQ/STX-ETX stands in for it.
    bool protocoloPublico;
};

inline constexpr int kUltimoModeloBalanca = 33;

// The model with that number, or nullptr for 0 and for numbers off the list.
const ModeloBalanca *modeloBalanca(int numero);
std::unique_ptr<ProtocoloBalanca> criarProtocolo(FamiliaBalanca familia);
QString nomeFamilia(FamiliaBalanca familia);
