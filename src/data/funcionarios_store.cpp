#include "funcionarios_store.h"

#include "consulta.h"

QString FuncionariosStore::nome(const QString &codigo)
{
    Consulta q(m_loja, QStringLiteral("select nome from c000008 where codigo = ?"));
    (q << codigo).executar();
    return q.proxima() ? q.texto(QStringLiteral("nome")) : QString();
}
