#pragma once

#include <QString>

// Applies section "Banco" of cfg.ini: Timeout, the seconds a statement may
// go unanswered (absent: 10). A value that is not a positive whole number
// throws ErroVuvavir naming the file, the key and the value, and the default
// stays in force.
void aplicarConfigBanco(const QString &arquivoCfg);
