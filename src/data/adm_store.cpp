#include "adm_store.h"

#include "consulta.h"

bool AdmStore::supervisorValido(int senha)
{
    // Bound as a number: "01234" and "1234" are the same password.
    Consulta q(m_pdv, QStringLiteral("select * from adm where info2 = ? and info3 = 4"));
    (q << senha).executar();
    return q.proxima();
}
