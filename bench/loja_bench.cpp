/*
 * Builds and removes the benchmarks' throw-away store. criar reads the server from one environment
 * variable per engine and empties it: on Firebird it drops the listed tables, and otherwise it
 * recreates the named database. It then creates the store's and the terminal's tables, plus an
 * SQLite point-of-sale database with one parameters row. abrirJanela opens the main window on both
 * databases, and the destructor drops the database unless the engine is Firebird.
 */
#include "loja_bench.h"

#include "consulta.h"
#include "endereco_banco.h"
#include "erros.h"
#include "esquema.h"
#include "mensagens.h"
#include "tabelas_terminal.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

double mediana(QList<double> valores)
{
    // Sorts a copy and takes the upper middle, so {1, 2, 3, 4} gives 3 and an empty list gives 0.
    std::sort(valores.begin(), valores.end());
    return valores.isEmpty() ? 0.0 : valores.at(valores.size() / 2);
}

std::unique_ptr<LojaBench> LojaBench::criar(const char *programa, const QString &nomeBanco, const QString &motor)
{
    // Any engine other than "firebird" or "galera", "mariadb" included, reads the MySQL variable.
    const char *variavel = motor == QLatin1String("firebird") ? "VUVAVIR_TEST_FIREBIRD"
                           : motor == QLatin1String("galera") ? "VUVAVIR_TEST_GALERA"
                                                               : "VUVAVIR_TEST_MYSQL";
    const QString url = qEnvironmentVariable(variavel);
    if (url.isEmpty()) {
        std::fprintf(stderr, "%s não definido: rode com VUVAVIR_SERVERS_ONLY=1 scripts/test %s\n", variavel, programa);
        return nullptr;
    }
    std::unique_ptr<LojaBench> b(new LojaBench);
    b->m_nomeBanco = nomeBanco;
    b->m_firebird = motor == QLatin1String("firebird");
    b->m_loja.definirConfig(configDeEndereco(url));
    if (b->m_firebird) {
        // One database file: start from no tables.
        for (const char *t : {"r000001", "r000002", "r000003", "c000025", "c000008", "vuvavir_trava", "vuvavir_lancamento"}) {
            // A failed drop is ignored, as when the table does not exist yet.
            try {
                Consulta(b->m_loja, QStringLiteral("drop table %1").arg(QLatin1String(t))).executar();
            } catch (const ErroBanco &) {
            }
        }
    } else {
        // This connection has no Database key, so it can drop and create the database; m_loja is
        // pointed at the new database only afterwards.
        ConexaoBanco admin(QStringLiteral("bench_admin"));
        admin.definirConfig(configDeEndereco(url));
        Consulta(admin, QStringLiteral("drop database if exists %1").arg(nomeBanco)).executar();
        Consulta(admin, QStringLiteral("create database %1 character set utf8mb4").arg(nomeBanco)).executar();
        b->m_loja.definirConfig(configDeEndereco(url).com(QStringLiteral("Database"), nomeBanco));
    }
    criarTabelas(b->m_loja, BaseEsquema::Loja);
    TabelasDoTerminal::garantir(b->m_loja);
    b->m_pdv.definirConfig(configDeEndereco(QStringLiteral("sqlite:") + b->m_pasta.filePath(QStringLiteral("pdv.db"))));
    criarTabelas(b->m_pdv, BaseEsquema::Pdv);
    Consulta(b->m_pdv, QStringLiteral("insert into parametros (QT_MESA, HABILITA_IMP_COZ) values (60, 1)")).executar();
    return b;
}

LojaBench::~LojaBench()
{
    // On Firebird the tables stay and are dropped by the next criar instead.
    if (m_firebird)
        return;
    // Errors are swallowed so the destructor never throws.
    try {
        Consulta(m_loja, QStringLiteral("drop database %1").arg(m_nomeBanco)).executar();
    } catch (const ErroVuvavir &) {
    }
}

std::unique_ptr<TfrmPrincipal> LojaBench::abrirJanela(const QString &impressoraPadrao)
{
    Mensagens::Teste::ativar();
    AmbientePrincipal ambiente;
    ambiente.banco = OpcoesBanco{m_pdv.config(), m_loja.config()};
    ambiente.arquivoCfg = m_pasta.filePath(QStringLiteral("cfg.ini"));
    ambiente.pastaDiario = m_pasta.filePath(QStringLiteral("lancamentos_guardados"));
    ambiente.arquivoCopia = m_pasta.filePath(QStringLiteral("catalogo.db"));
    ambiente.impressoraPadrao = impressoraPadrao;
    ambiente.terminar = [] {};
    auto janela = std::make_unique<TfrmPrincipal>(ambiente);
    janela->show();
    // Lets the window handle its show before the caller drives it.
    QCoreApplication::processEvents();
    return janela;
}
