/*
 * Reads station settings from the point-of-sale parametros table, one query per method, each using
 * only the first row returned and empty or zero values when there is none.
 */
#include "parametros_store.h"

#include "consulta.h"

LocalBancoLoja ParametrosStore::localBancoLoja()
{
    Consulta q(m_pdv, QStringLiteral("Select BANCO_HOST, BANCO_CAMINHO_BASE, qt_mesa FROM parametros"));
    q.executar();
    if (!q.proxima())
        return {};
    return {q.texto(QStringLiteral("BANCO_HOST")), q.texto(QStringLiteral("BANCO_CAMINHO_BASE"))};
}

int ParametrosStore::qtMesa()
{
    Consulta q(m_pdv, QStringLiteral("Select QT_MESA from parametros"));
    q.executar();
    if (!q.proxima())
        return 0;
    // An empty or non-numeric value shows no table, like an empty table.
    return q.valor(QStringLiteral("QT_MESA")).toInt();
}

ParametrosCozinha ParametrosStore::parametrosCozinha()
{
    Consulta q(m_pdv, QStringLiteral("Select * from parametros"));
    q.executar();
    if (!q.proxima())
        return {};
    // Selects every column so that one query serves both fields; with no row, habilitaImpCoz is 0
    // and the printer is empty.
    return {q.inteiro(QStringLiteral("HABILITA_IMP_COZ")), q.texto(QStringLiteral("IMPRESSORA_COZINHA_PORTA"))};
}
