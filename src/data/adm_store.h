#pragma once

class ConexaoBanco;

// Users of the point-of-sale system (table adm).
class AdmStore
{
public:
    explicit AdmStore(ConexaoBanco &pdv) : m_pdv(pdv) {}

    // True when senha is the password (info2) of a supervisor (info3 = 4).
    bool supervisorValido(int senha);

private:
    ConexaoBanco &m_pdv;
};
