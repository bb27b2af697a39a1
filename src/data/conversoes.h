#pragma once

#include <QLocale>
#include <QString>

// Strict text-to-number conversions; a failure throws ErroVuvavir with the
// message the operators know from the point-of-sale system.
int textoParaInteiro(const QString &texto);
double textoParaReal(const QString &texto, const QLocale &locale = QLocale());

// Puts "0" in front of codigo until it has qtde characters; longer texts are
// returned unchanged, an empty text becomes qtde zeros.
QString zerarcodigo(const QString &codigo, int qtde);
