/*
 * Reads the database settings of cfg.ini: the statement time-out handed to TempoLimiteBanco, and
 * whether the offline journal is on. Both refuse a malformed value by throwing ErroVuvavir with a
 * message naming the file, the key and the value.
 */
#include "config_banco.h"

#include "canal_banco.h"
#include "erros.h"
#include "lerini.h"

#include <QDir>

void aplicarConfigBanco(const QString &arquivoCfg)
{
    // The default is applied before anything is read. An empty key therefore returns with it in
    // force, and a bad value throws with it already applied.
    TempoLimiteBanco::definir(kTimeoutBancoPadrao);
    const QString valor = LerIni(arquivoCfg, QStringLiteral("Banco"), QStringLiteral("Timeout"), QString());
    if (valor.isEmpty())
        return;
    bool ok = false;
    const int segundos = valor.toInt(&ok, 10);
    if (!ok || segundos <= 0) {
        throw ErroVuvavir(QStringLiteral("Configuração do banco inválida em %1:\n"
                                         "a chave \"Timeout\" da seção [Banco] vale \"%2\", que não é um número inteiro "
                                         "de segundos maior que zero.\nO sistema usará %3 segundos.")
                              .arg(QDir::toNativeSeparators(arquivoCfg), valor)
                              .arg(kTimeoutBancoPadrao));
    }
    TempoLimiteBanco::definir(segundos);
}

bool offlineHabilitado(const QString &arquivoCfg)
{
    const QString valor = LerIni(arquivoCfg, QStringLiteral("Offline"), QStringLiteral("Habilitado"), QString()).trimmed();
    // The comparison is made after trimming, so " 1 " counts as on, while "yes" or "2" throws.
    if (valor.isEmpty() || valor == QLatin1String("1"))
        return true;
    if (valor == QLatin1String("0"))
        return false;
    throw ErroVuvavir(QStringLiteral("Configuração inválida em %1:\n"
                                     "a chave \"Habilitado\" da seção [Offline] vale \"%2\"; use 1 (ligado) ou 0 (desligado).\n"
                                     "O sistema seguirá com ela ligada.")
                          .arg(QDir::toNativeSeparators(arquivoCfg), valor));
}
