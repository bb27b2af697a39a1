#pragma once

class ConexaoBanco;

// Work table r000003, emptied at every start.
class ApoioStore
{
public:
    explicit ApoioStore(ConexaoBanco &loja) : m_loja(loja) {}
    void esvaziar();

private:
    ConexaoBanco &m_loja;
};
