#pragma once

#include <QString>

// Applies section "Banco" of cfg.ini: Timeout, the seconds a statement may
// go unanswered (absent: 10). A value that is not a positive whole number
// throws ErroVuvavir naming the file, the key and the value, and the default
// stays in force.
void aplicarConfigBanco(const QString &arquivoCfg);

// Section "Offline" of cfg.ini: Habilitado=1 (also when absent) keeps the
// station taking items into its journal while the store is out of reach;
// 0 refuses them as before. Another value throws ErroVuvavir, and the
// journal stays on.
bool offlineHabilitado(const QString &arquivoCfg);
