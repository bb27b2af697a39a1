#pragma once

#include "conexao.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

class QSqlError;

// The database's own text of an error, or the driver's when the database
// gave none: what the operator sees in the standard error box.
QString textoDoErroSql(const QSqlError &erro);

// One statement with bound values on a connection. Every failure throws
// ErroBanco with the driver's text; typed text never becomes SQL.
class Consulta
{
public:
    Consulta(ConexaoBanco &conexao, const QString &sql);

    Consulta &operator<<(const QVariant &valor); // binds the next placeholder
    Consulta &executar();
    bool proxima() { return m_query.next(); }

    QVariant valor(const QString &coluna) const;
    QString texto(const QString &coluna) const { return valor(coluna).toString(); }
    double real(const QString &coluna) const { return valor(coluna).toDouble(); }
    int inteiro(const QString &coluna) const { return valor(coluna).toInt(); }
    QVariant valor(int indice) const { return m_query.value(indice); }
    int linhasAfetadas() const { return m_query.numRowsAffected(); }
    QVariant ultimoId() const { return m_query.lastInsertId(); }

private:
    QSqlQuery m_query;
    QString m_sql;
    bool m_preparada = false;
    mutable QSqlRecord m_registro; // column names of the result, read once
    mutable bool m_temRegistro = false;
    int m_proximo = 0;
};
