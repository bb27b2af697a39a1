#include "consulta.h"

#include "erros.h"

#include <QSqlError>
#include <QSqlRecord>

Consulta::Consulta(ConexaoBanco &conexao, const QString &sql) : m_conexao(conexao), m_query(conexao.banco()), m_sql(sql)
{
    m_query.setForwardOnly(true);
}

bool Consulta::podeRepetir(const ErroBanco &erro, bool antesDeExecutar) const
{
    // Never inside a transaction: the server dropped it with the session.
    if (!erro.conexaoPerdida() || m_conexao.emTransacao())
        return false;
    // Safe again on a new connection: a statement that was only being
    // prepared, one the server never received (MySQL's "gone away"), or one
    // that only reads.
    return antesDeExecutar || (m_conexao.driverQt() == QLatin1String("QMYSQL") && erro.codigoNativo() == QLatin1String("2006"))
           || m_sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive);
}

void Consulta::reconectar()
{
    m_conexao.marcarPerdida();
    m_query = QSqlQuery(); // lets go of the old connection before it is replaced
    m_query = QSqlQuery(m_conexao.banco());
    m_query.setForwardOnly(true);
}

void Consulta::preparar()
{
    if (!m_query.prepare(m_sql)) {
        const ErroBanco erro = ErroBanco::doDriver(m_conexao.driverQt(), m_query.lastError());
        if (erro.conexaoPerdida())
            m_conexao.marcarPerdida(erro.texto());
        if (!podeRepetir(erro, true))
            throw erro;
        reconectar();
        if (!m_query.prepare(m_sql))
            throw ErroBanco::doDriver(m_conexao.driverQt(), m_query.lastError());
    }
    m_preparada = true;
}

Consulta &Consulta::operator<<(const QVariant &valor)
{
    if (!m_preparada)
        preparar();
    m_query.bindValue(int(m_valores.size()), valor);
    m_valores.append(valor);
    return *this;
}

bool Consulta::tentar()
{
    // A statement without values runs directly: one round trip instead of
    // prepare and execute (the map refresh runs every ten seconds).
    return m_preparada ? m_query.exec() : m_query.exec(m_sql);
}

Consulta &Consulta::executar()
{
    m_temRegistro = false;
    const QVariantList valores = std::exchange(m_valores, {});
    if (tentar())
        return *this;
    ErroBanco erro = ErroBanco::doDriver(m_conexao.driverQt(), m_query.lastError());
    if (erro.conexaoPerdida())
        m_conexao.marcarPerdida(erro.texto());
    if (!podeRepetir(erro, false)) {
        // A write sent on its own (auto-commit) may have been done before
        // the answer was lost; inside a transaction the server undid it.
        if (erro.conexaoPerdida() && !m_conexao.emTransacao())
            erro.marcarIncerto();
        throw erro;
    }
    reconectar();
    if (m_preparada) {
        m_preparada = false;
        preparar();
        for (int i = 0; i < valores.size(); ++i)
            m_query.bindValue(i, valores.at(i));
    }
    if (!tentar())
        throw ErroBanco::doDriver(m_conexao.driverQt(), m_query.lastError());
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
