#include "endereco_banco.h"

#include "erros.h"

ConfigConexao configDeEndereco(const QString &endereco)
{
    ConfigConexao c;
    auto recusar = [&] {
        return ErroVuvavir(QStringLiteral("Endereço de banco inválido: '%1'").arg(endereco));
    };
    if (endereco.startsWith(QLatin1String("sqlite:"))) {
        const QString caminho = endereco.mid(7);
        if (caminho.isEmpty())
            throw recusar();
        c.definir(QStringLiteral("DriverID"), QStringLiteral("SQLITE"));
        c.definir(QStringLiteral("Database"), caminho);
        return c;
    }
    QString driver;
    QString resto;
    if (endereco.startsWith(QLatin1String("mysql://"))) {
        driver = QStringLiteral("MYSQL");
        resto = endereco.mid(8);
    } else if (endereco.startsWith(QLatin1String("firebird://"))) {
        driver = QStringLiteral("FB");
        resto = endereco.mid(11);
    } else {
        throw recusar();
    }
    // The password may hold '@' or '#': the host starts after the last '@'.
    const qsizetype arroba = resto.lastIndexOf(QLatin1Char('@'));
    if (arroba <= 0)
        throw recusar();
    const QString credenciais = resto.left(arroba);
    const QString local = resto.mid(arroba + 1);
    const qsizetype barra = local.indexOf(QLatin1Char('/'));
    if (barra <= 0 || barra == local.size() - 1)
        throw recusar();
    const qsizetype doisPontos = credenciais.indexOf(QLatin1Char(':'));
    c.definir(QStringLiteral("DriverID"), driver);
    c.definir(QStringLiteral("User_Name"), doisPontos < 0 ? credenciais : credenciais.left(doisPontos));
    c.definir(QStringLiteral("Password"), doisPontos < 0 ? QString() : credenciais.mid(doisPontos + 1));
    c.definir(QStringLiteral("Server"), local.left(barra));
    c.definir(QStringLiteral("Database"), local.mid(barra + 1));
    return c;
}
