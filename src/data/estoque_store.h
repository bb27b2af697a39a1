#pragma once

#include <QString>

class ConexaoBanco;

// Stock records (point-of-sale database, table estoque).
class EstoqueStore
{
public:
    explicit EstoqueStore(ConexaoBanco &pdv) : m_pdv(pdv) {}

    // IMP_ALVO of the product: "1" sends its ticket to the kitchen printer.
    // Empty when the product has no stock record.
    QString impAlvo(const QString &codigo);

private:
    ConexaoBanco &m_pdv;
};
