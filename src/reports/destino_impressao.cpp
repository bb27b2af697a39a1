#include "destino_impressao.h"

#include <QDir>

DestinoImpressao DestinoImpressao::deNome(const QString &nome)
{
    const QString limpo = nome.trimmed();
    if (limpo.isEmpty() || limpo.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0)
        return {};
    if (limpo.startsWith(QLatin1String("pdf:"), Qt::CaseInsensitive))
        return {Tipo::Pdf, QString(), QDir::cleanPath(limpo.mid(4))};
    return {Tipo::Nomeada, limpo, QString()};
}

QString DestinoImpressao::descricao() const
{
    switch (tipo) {
    case Tipo::Padrao:
        return QStringLiteral("impressora padrão");
    case Tipo::Nomeada:
        return QStringLiteral("impressora \"%1\"").arg(nome);
    case Tipo::Pdf:
        return QStringLiteral("pasta de PDF %1").arg(QDir::toNativeSeparators(pasta));
    }
    return {};
}

DestinoImpressao DestinoImpressao::resolver(const QString &nomePadrao) const
{
    if (tipo != Tipo::Padrao)
        return *this;
    return deNome(nomePadrao);
}
