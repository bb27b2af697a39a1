#pragma once

#include <QString>

// Reads one value of an ini file. Section and key names match without regard
// to case, blanks around the value are dropped; Def comes back when the file,
// the section or the key is missing. The file is only read.
QString LerIni(const QString &Arq, const QString &Secao, const QString &Ident, const QString &Def);
