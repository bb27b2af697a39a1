#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// Named settings of one connection, as the station's configuration knows
// them: DriverID ("MSSQL", "MYSQL", "FB", or "SQLITE" for the embedded
// demo), Server, Database, OSAuthent, MARS, User_Name, Password.
class ConfigConexao
{
public:
    QString valor(const QString &nome) const { return m_valores.value(nome); }
    void definir(const QString &nome, const QString &valor) { m_valores.insert(nome, valor); }
    void limpar() { m_valores.clear(); }
    const QMap<QString, QString> &valores() const { return m_valores; }
    bool operator==(const ConfigConexao &) const = default;

private:
    QMap<QString, QString> m_valores;
};

// Turns settings into an open Qt connection named nomeConexao, or throws
// ErroBanco with the driver's text. Replaceable so that tests can record each
// attempt of the fallback chains.
using AbridorConexao = std::function<QSqlDatabase(const ConfigConexao &, const QString &nomeConexao)>;
QSqlDatabase abrirConexaoQt(const ConfigConexao &config, const QString &nomeConexao);

// One database connection. It opens itself, with its current settings, the
// first time a statement needs it while closed.
class ConexaoBanco
{
public:
    ConexaoBanco(QString nomeConexao, AbridorConexao abridor = abrirConexaoQt);
    ~ConexaoBanco();
    ConexaoBanco(const ConexaoBanco &) = delete;
    ConexaoBanco &operator=(const ConexaoBanco &) = delete;

    ConfigConexao &config() { return m_config; }
    const ConfigConexao &config() const { return m_config; }
    QString Server() const { return m_config.valor(QStringLiteral("Server")); }
    QString Database() const { return m_config.valor(QStringLiteral("Database")); }
    QString DriverID() const { return m_config.valor(QStringLiteral("DriverID")); }

    void abrir();   // nothing when open already; throws ErroBanco
    void fechar();
    bool aberta() const;
    QSqlDatabase banco(); // opens when closed
    void commit();        // auto-commit mode: succeeds when nothing is pending

private:
    QString m_nome;
    AbridorConexao m_abridor;
    ConfigConexao m_config;
    QSqlDatabase m_banco;
};
