/*
 * Opens store connections whose SQLite handle gets an authorizer and a commit hook, both reading
 * process-wide flags: once armed, the next commit sets the dropped flag, and the authorizer then
 * denies every statement until armar clears it.
 */
#include "loja_que_cai.h"

#include <QSqlDriver>
#include <QVariant>
#include <atomic>
#include <sqlite3.h>

namespace {

std::atomic<bool> g_armado{false};
std::atomic<bool> g_caiu{false};

int autorizar(void *, int, const char *, const char *, const char *, const char *)
{
    return g_caiu ? SQLITE_DENY : SQLITE_OK;
}

int aoCommit(void *)
{
    if (g_armado)
        g_caiu = true;
    // Returning nonzero here would turn the commit into a rollback.
    return 0; // the commit goes through
}

} // namespace

void LojaQueCai::armar(bool cairNoProximoCommit)
{
    g_caiu = false;
    g_armado = cairNoProximoCommit;
}

bool LojaQueCai::caiu() { return g_caiu; }

QSqlDatabase LojaQueCai::abrir(const ConfigConexao &c, const QString &nome)
{
    QSqlDatabase db = abrirConexaoQt(c, nome);
    const QVariant h = db.driver()->handle();
    // Only a SQLite handle gets the hooks; other engines come back unchanged.
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
        sqlite3 *banco = *static_cast<sqlite3 *const *>(h.constData());
        sqlite3_set_authorizer(banco, autorizar, nullptr);
        sqlite3_commit_hook(banco, aoCommit, nullptr);
    }
    return db;
}
