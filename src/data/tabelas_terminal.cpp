/*
 * Creates the terminal's own tables in a store and answers whether each one exists. garantir runs
 * each create table statement of the terminal schema, skipping any table that already answers a
 * probe query, and records every outcome in the connection's table cache. existe answers from that
 * cache and probes only on a miss. A table that stays missing is logged once per driver, server,
 * database and table for the whole process, together with what the terminal loses without it.
 */
#include "tabelas_terminal.h"

#include "conexao.h"
#include "consulta.h"
#include "erros.h"
#include "esquema.h"
#include "registro.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSet>

namespace {

QString tabelaCriada(const QString &comando)
{
    // Takes the first word after a leading "create table", lower-cased: "CREATE TABLE
    // Vuvavir_Trava (" gives "vuvavir_trava"; any other statement gives an empty name.
    static const QRegularExpression criar(QStringLiteral("^create\\s+table\\s+(\\w+)"), QRegularExpression::CaseInsensitiveOption);
    return criar.match(comando).captured(1).toLower();
}

QString semEla(const QString &tabela)
{
    // Only the two known tables get a specific consequence; any other table gets the generic
    // sentence.
    if (tabela == TabelasDoTerminal::travas())
        return QStringLiteral("as travas de número ficam as de antes, que só valem num MariaDB de um único servidor: no Firebird "
                              "e entre os nós de um cluster Galera, duas estações podem abrir o mesmo número duas vezes ou "
                              "gravar um item num número que outra está encerrando");
    if (tabela == TabelasDoTerminal::lancamentos())
        return QStringLiteral("os itens não passam pelo diário desta estação: com o banco da loja fora, nenhum item é gravado, "
                              "e um item cuja gravação ficou sem resposta fica para o garçom conferir na mesa");
    return QStringLiteral("o terminal segue sem ela");
}

// Once per store and table for the whole program, however often the
// connection opens again.
void registrarAusencia(const ConexaoBanco &loja, const QString &tabela, const QString &motivo)
{
    static QMutex mutex;
    static QSet<QString> avisadas;
    // Driver, server and database are part of the key, so the same table missing in another store
    // is warned about again.
    const QString chave = QStringLiteral("%1|%2|%3|%4").arg(loja.DriverID(), loja.Server(), loja.Database(), tabela);
    {
        // The check and the insert happen under one lock, so two threads cannot both log the same
        // absence.
        const QMutexLocker trava(&mutex);
        if (avisadas.contains(chave))
            return;
        avisadas.insert(chave);
    }
    // Every driver other than FB is pointed at the mariadb schema file.
    const QString arquivo = loja.DriverID().compare(QLatin1String("FB"), Qt::CaseInsensitive) == 0 ? QStringLiteral("firebird")
                                                                                                    : QStringLiteral("mariadb");
    qCWarning(lcConexao).noquote() << QStringLiteral("%1: a tabela %2 não existe no banco da loja (servidor \"%3\", banco \"%4\")%5; "
                                                     "%6. Crie-a com schema/%7/terminal.sql.")
                                          .arg(loja.rotulo(), tabela, loja.Server(), loja.Database(),
                                               motivo.isEmpty() ? QString() : QStringLiteral(" e não pôde ser criada: ") + motivo,
                                               semEla(tabela), arquivo);
}

bool procurar(ConexaoBanco &loja, const QString &tabela)
{
    try {
        // "where 1 = 0" returns no rows, so the query only tests that the table can be queried.
        Consulta(loja, QStringLiteral("select * from %1 where 1 = 0").arg(tabela)).executar();
        return true;
    } catch (const ErroBanco &e) {
        // Any other failure says nothing about the table: a station that
        // took it for missing would stop locking numbers.
        if (!e.tabelaInexistente())
            throw;
        return false;
    }
}

} // namespace

namespace TabelasDoTerminal {

void garantir(ConexaoBanco &loja)
{
    for (const QString &comando : comandosDoEsquema(loja, QStringLiteral("terminal"))) {
        const QString tabela = tabelaCriada(comando);
        // A table that already answers is recorded as present and its statement is not run.
        if (tabela.isEmpty() || procurar(loja, tabela)) {
            loja.conhecerTabela(tabela, true);
            continue;
        }
        try {
            Consulta(loja, comando).executar();
            loja.commit();
            loja.conhecerTabela(tabela, true);
            qCInfo(lcConexao).noquote() << QStringLiteral("%1: tabela %2 criada no banco da loja (servidor \"%3\", banco \"%4\")")
                                               .arg(loja.rotulo(), tabela, loja.Server(), loja.Database());
        } catch (const ErroBanco &e) {
            // A lost connection is rethrown at once: a probe on it could not tell anything about
            // the table.
            if (e.conexaoPerdida())
                throw;
            // Created meanwhile by another station, or no right to create it.
            const bool existe = procurar(loja, tabela);
            // The probe's answer goes into the cache either way, so existe will not probe this
            // table again.
            loja.conhecerTabela(tabela, existe);
            if (!existe)
                registrarAusencia(loja, tabela, e.texto());
        }
    }
}

bool existe(ConexaoBanco &loja, const QString &tabela)
{
    // A cached answer, present or absent, skips the probe; only the first call per table after the
    // connection opens queries the store.
    if (const std::optional<bool> conhecida = loja.tabelaConhecida(tabela))
        return *conhecida;
    const bool achou = procurar(loja, tabela);
    loja.conhecerTabela(tabela, achou);
    if (!achou)
        registrarAusencia(loja, tabela, QString());
    return achou;
}

} // namespace TabelasDoTerminal
