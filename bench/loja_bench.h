#pragma once

#include "conexao.h"
#include "principal.h"

#include <QTemporaryDir>
#include <memory>

// A throw-away store for the benchmarks that drive the main window: a fresh
// database with the store's tables and the terminal's own, on the MariaDB
// (VUVAVIR_TEST_MYSQL), the Firebird (VUVAVIR_TEST_FIREBIRD) or the Galera
// cluster (VUVAVIR_TEST_GALERA) of scripts/test, and an SQLite
// point-of-sale database in a temporary folder.
class LojaBench
{
public:
    // Null (after printing how to run it) when the engine's server was not
    // given. motor: "mariadb", "firebird" or "galera".
    static std::unique_ptr<LojaBench> criar(const char *programa, const QString &nomeBanco,
                                            const QString &motor = QStringLiteral("mariadb"));
    bool firebird() const { return m_firebird; }
    ~LojaBench();

    ConexaoBanco &loja() { return m_loja; }
    ConexaoBanco &pdv() { return m_pdv; }
    QString pasta(const QString &nome) const { return m_pasta.filePath(nome); }
    // A main window on these databases, shown offscreen, message boxes
    // recorded instead of shown.
    std::unique_ptr<TfrmPrincipal> abrirJanela(const QString &impressoraPadrao = QString());

private:
    LojaBench() : m_loja(QStringLiteral("bench_loja")), m_pdv(QStringLiteral("bench_pdv")) {}
    ConexaoBanco m_loja;
    ConexaoBanco m_pdv;
    QString m_nomeBanco;
    bool m_firebird = false;
    QTemporaryDir m_pasta;
};

double mediana(QList<double> valores);
