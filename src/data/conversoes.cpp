#include "conversoes.h"

#include "erros.h"

#include <QLocale>
#include <QRegularExpression>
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

namespace {

// Sign, digits, one optional separator and digits; at least one digit.
const QRegularExpression &formaNumero()
{
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    return re;
}

} // namespace

double textoParaReal(const QString &texto)
{
    QString limpo = texto.trimmed();
    if (!formaNumero().match(limpo).hasMatch())
        throw ErroVuvavir(QStringLiteral("'%1' is not a valid floating point value").arg(texto));
    limpo.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double valor = QLocale::c().toDouble(limpo, &ok);
    if (!ok || !std::isfinite(valor))
        throw ErroVuvavir(QStringLiteral("'%1' is not a valid floating point value").arg(texto));
    return valor;
}

bool numeroEmDigitacao(const QString &texto)
{
    static const QRegularExpression parcial(QStringLiteral("^[+-]?\\d*([.,]\\d*)?$"));
    return parcial.match(texto.trimmed()).hasMatch();
}

QString zerarcodigo(const QString &codigo, int qtde)
{
    if (codigo.size() >= qtde)
        return codigo;
    return QString(qtde - codigo.size(), QLatin1Char('0')) + codigo;
}
