#pragma once

#include "canal_banco.h"
#include "conexao.h"
#include "esquema.h"
#include "loja.h"

#include <QTemporaryDir>
#include <QVariantList>
#include <memory>

// Galera: MariaDB on the three-node cluster of scripts/test, its nodes
// listed in Server.
enum class Motor { SQLite, MariaDB, Firebird, Galera };

inline const char *nomeMotor(Motor m)
{
    switch (m) {
    case Motor::SQLite:
        return "sqlite";
    case Motor::MariaDB:
        return "mariadb";
    case Motor::Firebird:
        return "firebird";
    case Motor::Galera:
        return "galera";
    }
    return "";
}

// A fresh database with the store's tables, on one engine: SQLite in a
// temporary folder, or a new database on the MariaDB / Firebird servers that
// scripts/test starts (their addresses come in VUVAVIR_TEST_MYSQL and
// VUVAVIR_TEST_FIREBIRD).
class BancoTeste
{
public:
    // Null, with the reason in motivo, when the engine's server is not
    // available (outside scripts/test).
    static std::unique_ptr<BancoTeste> criar(Motor motor, BaseEsquema base, QString *motivo);
    ~BancoTeste();

    Motor motor() const { return m_motor; }
    const ConfigConexao &config() const { return m_config; }
    // host[:port] and database, as parametros would name them.
    QString server() const { return m_config.valor(QStringLiteral("Server")); }
    QString database() const { return m_config.valor(QStringLiteral("Database")); }
    QString endereco() const; // for --pdv / --loja

    void exec(const QString &sql, const QVariantList &valores = {});
    QVariant valor(const QString &sql, const QVariantList &valores = {});
    ConexaoBanco &conexao() { return *m_conexao; }
    // The same database through a channel of its own (another connection,
    // on a worker thread), as the windows reach it.
    CanalBanco &canal(CanalBanco::Lado lado = CanalBanco::Lado::Loja);
    // The windows' way in (Loja) over that channel, for both databases.
    Loja &fachada(CanalBanco::Lado lado = CanalBanco::Lado::Loja);

private:
    BancoTeste() = default;
    Motor m_motor = Motor::SQLite;
    ConfigConexao m_config;
    std::unique_ptr<QTemporaryDir> m_pasta;
    std::unique_ptr<ConexaoBanco> m_conexao;
    std::unique_ptr<CanalBanco> m_canal;
    std::unique_ptr<Loja> m_fachada;
};

// Skips the test when the engine is absent, but fails it when scripts/test
// promised the servers (VUVAVIR_TEST_SERVERS=1; the cluster unless
// VUVAVIR_NO_GALERA=1).
#define CRIAR_BANCO_OU_PULAR(var, motor, base)                                                                         \
    QString motivo_##var;                                                                                              \
    auto var = BancoTeste::criar(motor, base, &motivo_##var);                                                          \
    if (!var) {                                                                                                        \
        if (qEnvironmentVariable("VUVAVIR_TEST_SERVERS") == QLatin1String("1")                                         \
            && !((motor) == Motor::Galera && qEnvironmentVariable("VUVAVIR_NO_GALERA") == QLatin1String("1")))         \
            QFAIL(qPrintable(motivo_##var));                                                                           \
        QSKIP(qPrintable(motivo_##var));                                                                               \
    }
