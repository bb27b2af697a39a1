#pragma once

#include <QString>

class ConexaoBanco;

struct LocalBancoLoja
{
    QString host;        // BANCO_HOST
    QString caminhoBase; // BANCO_CAMINHO_BASE
};

struct ParametrosCozinha
{
    int habilitaImpCoz = 0;        // HABILITA_IMP_COZ: not 0 sends every ticket to the default printer
    QString impressoraCozinha;     // IMPRESSORA_COZINHA_PORTA
};

// Station parameters (point-of-sale database, table parametros). The first
// row a plain select returns is the one used; no row gives empty values.
class ParametrosStore
{
public:
    explicit ParametrosStore(ConexaoBanco &pdv) : m_pdv(pdv) {}

    LocalBancoLoja localBancoLoja();
    int qtMesa();
    ParametrosCozinha parametrosCozinha();

private:
    ConexaoBanco &m_pdv;
};
