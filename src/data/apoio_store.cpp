/*
 * Empties the work table r000003 with one delete statement, with no filter.
 */
#include "apoio_store.h"

#include "consulta.h"

void ApoioStore::esvaziar()
{
    Consulta(m_loja, QStringLiteral("delete from r000003")).executar();
}
