#include "consulta.h"

#include "erros.h"

#include <QSqlError>
#include <QSqlRecord>

QString textoDoErroSql(const QSqlError &erro)
{
    const QString banco = erro.databaseText().trimmed();
    return banco.isEmpty() ? erro.driverText().trimmed() : banco;
}

Consulta::Consulta(ConexaoBanco &conexao, const QString &sql)
    : m_query(conexao.banco()), m_sql(sql)
{
    m_query.setForwardOnly(true);
}

Consulta &Consulta::operator<<(const QVariant &valor)
{
    if (!m_preparada) {
        if (!m_query.prepare(m_sql))
            throw ErroBanco(textoDoErroSql(m_query.lastError()));
        m_preparada = true;
    }
    m_query.bindValue(m_proximo++, valor);
    return *this;
}

Consulta &Consulta::executar()
{
    // A statement without values runs directly: one round trip instead of
    // prepare and execute (the map refresh runs every ten seconds).
    const bool ok = m_preparada ? m_query.exec() : m_query.exec(m_sql);
    if (!ok)
        throw ErroBanco(textoDoErroSql(m_query.lastError()));
    m_temRegistro = false;
    return *this;
}

QVariant Consulta::valor(const QString &coluna) const
{
    if (!m_temRegistro) {
        m_registro = m_query.record();
        m_temRegistro = true;
    }
    const int indice = m_registro.indexOf(coluna);
    if (indice < 0)
        throw ErroBanco(QStringLiteral("Field '%1' not found").arg(coluna));
    return m_query.value(indice);
}
