#pragma once

#include <QString>

class Balanca;

// Read time-out of one weighing when cfg.ini names a scale but no Timeout.
inline constexpr int kTimeoutBalancaPadrao = 2000;

// Applies section "Balanca" of cfg.ini to the scale. Modelo 0 (or no file)
// leaves the scale and timeoutBalanca untouched. A value that is not a whole
// number throws ErroVuvavir naming the file, the key and the value; the
// scale is then left unconfigured (model 0).
void aplicarConfigBalanca(const QString &arquivoCfg, Balanca &balanca, int &timeoutBalanca);
