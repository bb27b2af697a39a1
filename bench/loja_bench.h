#pragma once

#include "conexao.h"
#include "principal.h"

#include <QTemporaryDir>
#include <memory>

// A throw-away store for the benchmarks that drive the main window: a fresh
// MariaDB database (from VUVAVIR_TEST_MYSQL) with the store's tables, and an
// SQLite point-of-sale database in a temporary folder.
class LojaBench
{
public:
    // Null (after printing how to run it) when no MariaDB was given.
    static std::unique_ptr<LojaBench> criar(const char *programa, const QString &nomeBanco);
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
    QTemporaryDir m_pasta;
};

double mediana(QList<double> valores);
