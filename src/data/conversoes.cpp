#include "conversoes.h"

#include "erros.h"

#include <cmath>

int textoParaInteiro(const QString &texto)
{
    // Leading blanks are tolerated, as in the point-of-sale system; anything
    // else that is not an optionally signed decimal number is refused.
    const QString limpo = texto.trimmed();
    bool ok = false;
    const int valor = limpo.toInt(&ok, 10);
    const bool soDigitos = !limpo.isEmpty() && !texto.endsWith(QLatin1Char(' '));
    if (!ok || !soDigitos)
        throw ErroVuvavir(QStringLiteral("'%1' is not a valid integer value").arg(texto));
    return valor;
}

double textoParaReal(const QString &texto, const QLocale &locale)
{
    bool ok = false;
    const double valor = locale.toDouble(texto.trimmed(), &ok);
    // "inf" and "nan" parse, but are no quantity or price.
    if (!ok || !std::isfinite(valor))
        throw ErroVuvavir(QStringLiteral("'%1' is not a valid floating point value").arg(texto));
    return valor;
}

QString zerarcodigo(const QString &codigo, int qtde)
{
    if (codigo.size() >= qtde)
        return codigo;
    return QString(qtde - codigo.size(), QLatin1Char('0')) + codigo;
}
