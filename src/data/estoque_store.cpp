/*
 * Looks up one product's IMP_ALVO in estoque by exact code, giving an empty string when no row
 * matches.
 */
#include "estoque_store.h"

#include "consulta.h"

QString EstoqueStore::impAlvo(const QString &codigo)
{
    Consulta q(m_pdv, QStringLiteral("Select IMP_ALVO from estoque where codigo = ?"));
    (q << codigo).executar();
    return q.proxima() ? q.texto(QStringLiteral("IMP_ALVO")) : QString();
}
