#pragma once

#include <QString>

class ConexaoBanco;

// Staff (main store, table c000008).
class FuncionariosStore
{
public:
    explicit FuncionariosStore(ConexaoBanco &loja) : m_loja(loja) {}

    // Name of the staff member with this code; empty when there is none.
    QString nome(const QString &codigo);

private:
    ConexaoBanco &m_loja;
};
