/*
 * Reads the [Balanca] section of cfg.ini and configures the scale from it. Each numeric key goes
 * through inteiroDoCfg, which either returns the integer or throws ErroVuvavir naming the file,
 * key and value. aplicarConfigBalanca reads and converts every value first, and only then sets the
 * model, port and baud on the scale and the caller's time-out, so a throw leaves both as they
 * were.
 */
#include "config_balanca.h"

#include "erros.h"
#include "lerini.h"

#include "balanca.h"

#include <QDir>

namespace {

// Only base 10 is accepted, so "0x10" or "9600bps" throw. The hint about where comments go is
// added only when the value holds ';' or '#'.
int inteiroDoCfg(const QString &arquivo, const QString &chave, const QString &valor)
{
    bool ok = false;
    const int numero = valor.toInt(&ok, 10);
    if (ok)
        return numero;
    // The reader keeps everything after "=", so "Modelo=2 ; Toledo" is read
    // whole: say where comments go.
    const bool comentario = valor.contains(QLatin1Char(';')) || valor.contains(QLatin1Char('#'));
    throw ErroVuvavir(QStringLiteral("Configuração da balança inválida em %1:\n"
                                     "a chave \"%2\" da seção [Balanca] vale \"%3\", que não é um número inteiro.\n"
                                     "%4"
                                     "A balança ficará desativada; corrija o arquivo e reinicie o sistema.")
                          .arg(QDir::toNativeSeparators(arquivo), chave, valor,
                               comentario ? QStringLiteral("Comentários ficam em uma linha própria, começando com ; ou #.\n")
                                          : QString()));
}

} // namespace

void aplicarConfigBalanca(const QString &arquivoCfg, Balanca &balanca, int &timeoutBalanca)
{
    const QString secao = QStringLiteral("Balanca");
    auto ler = [&](const char *chave, const QString &padrao) {
        return LerIni(arquivoCfg, secao, QString::fromLatin1(chave), padrao);
    };
    const int modelo = inteiroDoCfg(arquivoCfg, QStringLiteral("Modelo"), ler("Modelo", QStringLiteral("0")));
    // An absent Modelo reads as "0", so a missing section never touches the scale or
    // timeoutBalanca.
    if (modelo == 0)
        return;

    // Everything is checked before the scale is touched, so a bad value
    // leaves no half-configured device behind.
    const QString porta = ler("Porta", QStringLiteral("COM1"));
    const int baud = inteiroDoCfg(arquivoCfg, QStringLiteral("Baudrate"), ler("Baudrate", QStringLiteral("9600")));
    const int timeout = inteiroDoCfg(arquivoCfg, QStringLiteral("Timeout"),
                                     ler("Timeout", QString::number(kTimeoutBalancaPadrao)));
    balanca.setModelo(modelo);
    balanca.setPorta(porta);
    balanca.setBaud(baud);
    timeoutBalanca = timeout;
}
