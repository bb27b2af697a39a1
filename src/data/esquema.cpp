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

void criarTabelas(ConexaoBanco &conexao, BaseEsquema base)
{
    iniciarRecursoEsquema();
    const QString driver = conexao.DriverID().toUpper();
    const QString dialeto = driver == QLatin1String("MYSQL") ? QStringLiteral("mariadb")
                            : driver == QLatin1String("FB")  ? QStringLiteral("firebird")
                                                             : QStringLiteral("sqlite");
    QFile arquivo(QStringLiteral(":/schema/%1/%2.sql").arg(dialeto, base == BaseEsquema::Pdv ? QStringLiteral("pdv") : QStringLiteral("loja")));
    if (!arquivo.open(QIODevice::ReadOnly))
        throw ErroVuvavir(QStringLiteral("Esquema não encontrado: %1").arg(arquivo.fileName()));
    const QString texto = QString::fromUtf8(arquivo.readAll());
    for (const QString &comando : texto.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!comando.trimmed().isEmpty())
            Consulta(conexao, comando.trimmed()).executar();
    }
}
