#pragma once

#include "conexao.h"
#include <QSqlDatabase>

// A SQLite store that drops right after a commit. Connections opened through
// abrir() carry the hooks; once armed, the next commit goes through and from
// then on every statement of those connections is refused, as with a server
// gone, until rearmed.
namespace LojaQueCai {

void armar(bool cairNoProximoCommit); // also brings a dropped store back
bool caiu();
QSqlDatabase abrir(const ConfigConexao &c, const QString &nome);

} // namespace LojaQueCai
