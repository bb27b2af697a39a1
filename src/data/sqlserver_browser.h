#pragma once

#include <QString>

// Asks the SQL Server Browser service (UDP 1434) for the TCP port of a named
// instance, waiting at most esperaMs. Throws ErroBanco when the instance does
// not answer, so that a station without SQL Server fails over at once.
int portaDaInstanciaSqlServer(const QString &host, const QString &instancia, int esperaMs);
