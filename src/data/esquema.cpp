/*
 * Picks the schema script for the connection's engine from the program's Qt resources and splits
 * it into statements, which criarTabelas runs one at a time in file order. Whole comment lines are
 * dropped before the text is cut at each semicolon, and blank pieces are skipped.
 */
#include "esquema.h"

#include "conexao.h"
#include "consulta.h"
#include "erros.h"

#include <QFile>

static void iniciarRecursoEsquema()
{
    // Resources of a static library must be registered by hand.
    Q_INIT_RESOURCE(schema);
}

QStringList comandosDoEsquema(const ConexaoBanco &conexao, const QString &arquivo)
{
    iniciarRecursoEsquema();
    const QString driver = conexao.DriverID().toUpper();
    // Example: DriverID "fb" upper-cases to FB, so arquivo "loja" reads
    // :/schema/firebird/loja.sql; any driver but MYSQL and FB gets the sqlite script.
    const QString dialeto = driver == QLatin1String("MYSQL") ? QStringLiteral("mariadb")
                            : driver == QLatin1String("FB")  ? QStringLiteral("firebird")
                                                             : QStringLiteral("sqlite");
    QFile f(QStringLiteral(":/schema/%1/%2.sql").arg(dialeto, arquivo));
    if (!f.open(QIODevice::ReadOnly))
        throw ErroVuvavir(QStringLiteral("Esquema não encontrado: %1").arg(f.fileName()));
    QStringList linhas;
    for (const QString &linha : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (!linha.trimmed().startsWith(QLatin1String("--")))
            linhas.append(linha);
    }
    QStringList comandos;
    for (const QString &comando : linhas.join(QLatin1Char('\n')).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!comando.trimmed().isEmpty())
            comandos.append(comando.trimmed());
    }
    return comandos;
}

void criarTabelas(ConexaoBanco &conexao, BaseEsquema base)
{
    for (const QString &comando : comandosDoEsquema(conexao, base == BaseEsquema::Pdv ? QStringLiteral("pdv") : QStringLiteral("loja")))
        Consulta(conexao, comando).executar();
}
