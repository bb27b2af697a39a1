#pragma once

#include <QString>

class ConexaoBanco;

// The terminal's own tables in the store, beside the point-of-sale system's
// (whose tables keep their columns and values). Their statements are in
// schema/<engine>/terminal.sql, one "create table NAME" each; this is the
// one place that creates them.
namespace TabelasDoTerminal {

// Number locks: one row per number (see schema/mariadb/terminal.sql).
inline QString travas() { return QStringLiteral("vuvavir_trava"); }
// The mark of every recorded item (see lancamento.h).
inline QString lancamentos() { return QStringLiteral("vuvavir_lancamento"); }

// Creates each table of terminal.sql that the store lacks, where its user
// may. One that cannot be created is noted once in the log with what its
// absence means, and the terminal goes on without it. Never inside a
// transaction: MariaDB commits one at every create table.
void garantir(ConexaoBanco &loja);

// Whether the store has the table: looked up once per opening of the
// connection, also inside a transaction (a failed look-up leaves it as it
// was). A missing table is noted once in the log.
bool existe(ConexaoBanco &loja, const QString &tabela);

} // namespace TabelasDoTerminal
