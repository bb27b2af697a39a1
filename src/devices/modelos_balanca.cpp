#include "modelos_balanca.h"

#include "protocolo_comando_w.h"
#include "protocolo_continuo.h"
#include "protocolo_enq.h"
#include "protocolo_s11.h"

#include <array>

namespace {

using F = FamiliaBalanca;

// Most models have no public protocol description. The retail scales of
// this market answer ENQ with an STX/ETX frame (or can be set to), so those
// models use that family; a station whose scale speaks something else picks
// the model of its family instead (2, 9, 16 or 20).
constexpr std::array<ModeloBalanca, kUltimoModeloBalanca + 1> kModelos{{
    {0, "nenhuma", F::Enq, false},
    {1, "Filizola", F::Enq, false},
    {2, "Toledo", F::Enq, true},
    {3, "Toledo 2090", F::Enq, false},
    {4, "Toledo 2180", F::Enq, false},
    {5, "Urano", F::Enq, false},
    {6, "LucasTec", F::Enq, false},
    {7, "Magna", F::Enq, false},
    {8, "Digitron", F::Enq, false},
    {9, "Magellan", F::S11, true},
    {10, "Urano POP", F::Enq, false},
    {11, "Lider", F::Enq, false},
    {12, "Rinnert", F::Enq, false},
    {13, "Muller", F::Enq, false},
    {14, "Saturno", F::Enq, false},
    {15, "AFTS", F::Enq, false},
    // The generic protocol: the "W" command that checkout scales of many
    // brands can be set to emulate.
    {16, "genérico (comando W)", F::ComandoW, true},
    {17, "Libratek", F::Enq, false},
    {18, "Micheletti", F::Enq, false},
    {19, "Alfa", F::Enq, false},
    {20, "Toledo 9091, 8530 e 8540", F::Continuo, true},
    {21, "Weightech WT1000", F::Enq, false},
    {22, "Marel CG62XL", F::Enq, false},
    {23, "Weightech WT3000 ABS", F::Enq, false},
    {24, "Toledo 2090N", F::Enq, false},
    {25, "Toledo BCS21", F::Enq, false},
    {26, "Precision", F::Enq, false},
    {27, "Digitron UL", F::Enq, false},
    {28, "Libratek WT3000IR", F::Enq, false},
    {29, "Toledo Ti420", F::Enq, false},
    {30, "Weightech WT27R ETH", F::Enq, false},
    {31, "Capital", F::Enq, false},
    {32, "Marte", F::Enq, false},
    {33, "Lenke LK2500", F::Enq, false},
}};

} // namespace

const ModeloBalanca *modeloBalanca(int numero)
{
    if (numero < 1 || numero > kUltimoModeloBalanca)
        return nullptr;
    return &kModelos[static_cast<std::size_t>(numero)];
}

std::unique_ptr<ProtocoloBalanca> criarProtocolo(FamiliaBalanca familia)
{
    switch (familia) {
    case F::Continuo:
        return std::make_unique<ProtocoloContinuo>();
    case F::ComandoW:
        return std::make_unique<ProtocoloComandoW>();
    case F::S11:
        return std::make_unique<ProtocoloS11>();
    case F::Enq:
        break;
    }
    return std::make_unique<ProtocoloEnq>();
}

QString nomeFamilia(FamiliaBalanca familia)
{
    switch (familia) {
    case F::Continuo:
        return QStringLiteral("saída contínua Toledo");
    case F::ComandoW:
        return QStringLiteral("comando W");
    case F::S11:
        return QStringLiteral("comandos S11/S14");
    case F::Enq:
        break;
    }
    return QStringLiteral("ENQ/STX-ETX");
}
