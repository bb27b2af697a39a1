#pragma once

#include "conexao.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <QVariantList>

class ErroBanco;

// One statement with bound values on a connection. Every failure throws
// ErroBanco with the driver's text; typed text never becomes SQL. After
// executar() the placeholders can be bound again for the next run (a loop of
// updates reuses one prepared statement).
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
    void preparar();
    bool tentar();
    bool podeRepetir(const ErroBanco &erro, bool antesDeExecutar) const;
    void reconectar();

    ConexaoBanco &m_conexao;
    QSqlQuery m_query;
    QString m_sql;
    bool m_preparada = false;
    QVariantList m_valores; // of the run being bound, kept to repeat it on a new connection
    mutable QSqlRecord m_registro; // column names of the result, read once
    mutable bool m_temRegistro = false;
};
