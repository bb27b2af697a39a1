/*
 * Reads staff rows from c000008 on the store connection, one query per call, turning each row into
 * a Funcionario of code and name; a missing row gives an empty result rather than an error of its
 * own.
 */
#include "funcionarios_store.h"

#include "consulta.h"

QString FuncionariosStore::nome(const QString &codigo)
{
    Consulta q(m_loja, QStringLiteral("select nome from c000008 where codigo = ?"));
    (q << codigo).executar();
    return q.proxima() ? q.texto(QStringLiteral("nome")) : QString();
}

std::optional<Funcionario> FuncionariosStore::porCodigo(const QString &codigo)
{
    // Only the stored side is upper-cased: a stored "ab1" is found by "AB1", never by "ab1".
    Consulta q(m_loja, QStringLiteral("select codigo, nome from c000008 where upper(codigo) = ?"));
    (q << codigo).executar();
    if (!q.proxima())
        return std::nullopt;
    return Funcionario{q.texto(QStringLiteral("codigo")), q.texto(QStringLiteral("nome"))};
}

QList<Funcionario> FuncionariosStore::atendentes()
{
    // Only rows with f_vendedor = 1, sorted by name; an empty list when there are none.
    Consulta q(m_loja, QStringLiteral("select codigo, nome from c000008 where f_vendedor = 1 order by nome"));
    q.executar();
    QList<Funcionario> lista;
    while (q.proxima())
        lista.append({q.texto(QStringLiteral("codigo")), q.texto(QStringLiteral("nome"))});
    return lista;
}

QList<Funcionario> FuncionariosStore::todos()
{
    Consulta q(m_loja, QStringLiteral("select codigo, nome from c000008 order by codigo"));
    q.executar();
    QList<Funcionario> lista;
    while (q.proxima())
        lista.append({q.texto(QStringLiteral("codigo")), q.texto(QStringLiteral("nome"))});
    return lista;
}
