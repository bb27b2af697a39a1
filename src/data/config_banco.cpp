#include "config_banco.h"

#include "canal_banco.h"
#include "erros.h"
#include "lerini.h"

#include <QDir>

void aplicarConfigBanco(const QString &arquivoCfg)
{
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
