#pragma once

#include <QString>

// Strict text-to-number conversions; a failure throws ErroVuvavir with the
// message the operators know from the point-of-sale system.
int textoParaInteiro(const QString &texto);

// A typed number: an optional sign, digits and at most one decimal
// separator, comma or dot (the keypad's decimal key gives a dot, and that is
// what the waiter means). Never read with grouping: "0.500" is half, and
// "1.234,50" is refused.
double textoParaReal(const QString &texto);
// True while texto may still become such a number as typing goes on ("",
// "-", "0,").
bool numeroEmDigitacao(const QString &texto);

// Puts "0" in front of codigo until it has qtde characters; longer texts are
// returned unchanged, an empty text becomes qtde zeros.
QString zerarcodigo(const QString &codigo, int qtde);
