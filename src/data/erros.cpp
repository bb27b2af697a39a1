#include "erros.h"

#include <QSqlError>
#include <QStringList>

QString textoDoErroSql(const QSqlError &erro)
{
    const QString banco = erro.databaseText().trimmed();
    return banco.isEmpty() ? erro.driverText().trimmed() : banco;
}

ErroBanco::Tipo tipoDoErroSql(const QString &driverQt, const QSqlError &erro)
{
    const QString codigo = erro.nativeErrorCode().trimmed();
    const auto um = [&](std::initializer_list<const char *> codigos) {
        for (const char *c : codigos) {
            if (codigo == QLatin1String(c))
                return true;
        }
        return false;
    };
    if (driverQt == QLatin1String("QMYSQL")) {
        // ER_DUP_ENTRY; CR_CONNECTION_ERROR, CR_CONN_HOST_ERROR,
        // CR_SERVER_GONE_ERROR, CR_SERVER_LOST
        // and the server's own end of the session (ER_CONNECTION_KILLED...).
        if (um({"1062", "1586"}))
            return ErroBanco::Tipo::ChaveDuplicada;
        if (um({"2002", "2003", "2006", "2013", "2055", "1927", "4031"}))
            return ErroBanco::Tipo::ConexaoPerdida;
        // A Galera node outside the cluster's primary component: it refuses
        // statements (1047, "WSREP has not yet prepared node...") and
        // commits (1180); the station must go to another node.
        if (um({"1047", "1180"}))
            return ErroBanco::Tipo::ConexaoPerdida;
        // ER_LOCK_DEADLOCK, ER_LOCK_WAIT_TIMEOUT
        if (um({"1213", "1205"}))
            return ErroBanco::Tipo::Conflito;
        if (um({"1146"})) // ER_NO_SUCH_TABLE
            return ErroBanco::Tipo::TabelaInexistente;
    } else if (driverQt == QLatin1String("QIBASE")) {
        // Qt gives the SQLCODE: -803 is a duplicate in a unique index or key;
        // -902 covers the lost network connections (and other fatal errors,
        // after which the attachment is unusable anyway).
        if (um({"-803", "335544665", "335544349"}))
            return ErroBanco::Tipo::ChaveDuplicada;
        if (um({"-902", "335544721", "335544726", "335544741"}))
            return ErroBanco::Tipo::ConexaoPerdida;
        // -913: deadlock or update conflict with a concurrent transaction.
        if (um({"-913", "335544336", "335544345"}))
            return ErroBanco::Tipo::Conflito;
        // -204: table unknown
        if (um({"-204"}))
            return ErroBanco::Tipo::TabelaInexistente;
    } else if (driverQt == QLatin1String("QSQLITE")) {
        // SQLITE_CONSTRAINT_PRIMARYKEY, SQLITE_CONSTRAINT_UNIQUE (extended
        // codes) or the plain SQLITE_CONSTRAINT of older libraries.
        if (um({"1555", "2067"}))
            return ErroBanco::Tipo::ChaveDuplicada;
        // SQLITE_BUSY, SQLITE_LOCKED
        if (um({"5", "6"}))
            return ErroBanco::Tipo::Conflito;
        // SQLite gives only its generic error for a missing table.
        if (codigo == QLatin1String("1") && erro.databaseText().contains(QLatin1String("no such table")))
            return ErroBanco::Tipo::TabelaInexistente;
    } else if (driverQt == QLatin1String("QODBC")) {
        // SQL Server's own numbers, or the SQLSTATE ODBC reports.
        if (um({"2627", "2601", "23000"}))
            return ErroBanco::Tipo::ChaveDuplicada;
        // 08xxx: the link; HYT00/HYT01: no answer within the time-out.
        if (codigo.startsWith(QLatin1String("08")) || um({"HYT00", "HYT01"}))
            return ErroBanco::Tipo::ConexaoPerdida;
        if (um({"208", "42S02"})) // invalid object name
            return ErroBanco::Tipo::TabelaInexistente;
    }
    return ErroBanco::Tipo::Outro;
}

ErroBanco ErroBanco::doDriver(const QString &driverQt, const QSqlError &erro)
{
    return ErroBanco(textoDoErroSql(erro), tipoDoErroSql(driverQt, erro), erro.nativeErrorCode());
}

QString ErroConexao::nomeDoBanco(Lado lado)
{
    return lado == Lado::Loja ? QStringLiteral("banco da loja") : QStringLiteral("banco do caixa");
}

namespace {
QString textoGeral(ErroConexao::Lado lado, bool incerto)
{
    const QString banco = ErroConexao::nomeDoBanco(lado);
    if (incerto)
        return QStringLiteral("O %1 não respondeu a tempo. A operação pode ter sido feita: confira antes de repeti-la.").arg(banco);
    return QStringLiteral("O %1 não responde. A operação não foi feita; tente de novo quando a conexão voltar.").arg(banco);
}
} // namespace

ErroConexao::ErroConexao(Lado lado, bool incerto, QString detalhe)
    : ErroBanco(textoGeral(lado, incerto), Tipo::ConexaoPerdida), m_lado(lado), m_detalhe(std::move(detalhe))
{
    if (incerto)
        marcarIncerto();
}

QString ErroConexao::textoParaItem() const
{
    const QString banco = nomeDoBanco(m_lado);
    if (incerto())
        return QStringLiteral("O %1 não respondeu a tempo. O item pode ter sido gravado: confira o consumo da mesa (F6) "
                              "antes de lançar de novo.")
            .arg(banco);
    return QStringLiteral("O %1 não responde. O item não foi gravado; tente de novo quando a conexão voltar.").arg(banco);
}
