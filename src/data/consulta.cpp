#include "consulta.h"

#include "erros.h"

#include <QSqlError>
#include <QSqlRecord>

namespace {

QString textoDoErro(const QSqlError &erro)
{
    const QString banco = erro.databaseText().trimmed();
    return banco.isEmpty() ? erro.driverText().trimmed() : banco;
}

} // namespace

Consulta::Consulta(ConexaoBanco &conexao, const QString &sql)
    : m_query(conexao.banco())
{
    m_query.setForwardOnly(true);
    if (!m_query.prepare(sql))
        throw ErroBanco(textoDoErro(m_query.lastError()));
}

Consulta &Consulta::operator<<(const QVariant &valor)
{
    m_query.bindValue(m_proximo++, valor);
    return *this;
}

Consulta &Consulta::executar()
{
    if (!m_query.exec())
        throw ErroBanco(textoDoErro(m_query.lastError()));
    return *this;
}

QVariant Consulta::valor(const QString &coluna) const
{
    const int indice = m_query.record().indexOf(coluna);
    if (indice < 0)
        throw ErroBanco(QStringLiteral("Field '%1' not found").arg(coluna));
    return m_query.value(indice);
}
