#include "destino_impressao.h"

#include <QDir>

namespace {

// "HOST", "HOST:PORT", "[V6]" or "[V6]:PORT"; a port that is not a number
// from 1 to 65535 leaves the target without one (reported when printing).
void lerHostPorta(const QString &texto, DestinoImpressao &d)
{
    QString resto = texto;
    while (resto.endsWith(QLatin1Char('/')))
        resto.chop(1);
    QString host = resto;
    QString porta;
    // "[::1]:9100" gives host "::1" and port "9100"; "[::1]" alone gets the default port.
    if (resto.startsWith(QLatin1Char('['))) {
        const qsizetype fecha = resto.indexOf(QLatin1Char(']'));
        host = resto.mid(1, fecha - 1);
        if (fecha > 0 && resto.mid(fecha + 1).startsWith(QLatin1Char(':')))
            porta = resto.mid(fecha + 2);
    } else if (resto.count(QLatin1Char(':')) == 1) {
        host = resto.section(QLatin1Char(':'), 0, 0);
        porta = resto.section(QLatin1Char(':'), 1);
    }
    d.endereco = host;
    if (porta.isEmpty()) {
        d.porta = DestinoImpressao::kPortaEscPos;
        return;
    }
    bool ok = false;
    const int n = porta.toInt(&ok);
    // "host:abc" or "host:70000" leave port 0.
    d.porta = ok && n > 0 && n < 65536 ? n : 0;
}

} // namespace

DestinoImpressao DestinoImpressao::deNome(const QString &nome)
{
    const QString limpo = nome.trimmed();
    // Any case of "Default" counts: the target stays Padrao.
    if (limpo.isEmpty() || limpo.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0)
        return {};
    if (limpo.startsWith(QLatin1String("pdf:"), Qt::CaseInsensitive))
        return {Tipo::Pdf, QString(), QDir::cleanPath(limpo.mid(4)), {}, 0};
    if (limpo.startsWith(QLatin1String("escpos://"), Qt::CaseInsensitive)) {
        DestinoImpressao d{Tipo::EscPosRede, {}, {}, {}, 0};
        lerHostPorta(limpo.mid(9), d);
        return d;
    }
    if (limpo.startsWith(QLatin1String("escpos:"), Qt::CaseInsensitive)) {
        DestinoImpressao d{Tipo::EscPosDispositivo, {}, {}, limpo.mid(7), 0};
        const qsizetype arroba = d.endereco.lastIndexOf(QLatin1Char('@'));
        bool ok = false;
        // "escpos:/dev/ttyUSB0@19200" gives device "/dev/ttyUSB0" and speed 19200; with no number
        // after the '@', the whole text stays the device name and the speed stays 0.
        const int velocidade = arroba > 0 ? d.endereco.mid(arroba + 1).toInt(&ok) : 0;
        if (ok && velocidade > 0) {
            d.porta = velocidade;
            d.endereco.truncate(arroba);
        }
        return d;
    }
    return {Tipo::Nomeada, limpo, QString(), {}, 0};
}

QString DestinoImpressao::paraNome() const
{
    switch (tipo) {
    case Tipo::Padrao:
        return {};
    case Tipo::Nomeada:
        return nome;
    case Tipo::Pdf:
        return QStringLiteral("pdf:") + pasta;
    case Tipo::EscPosRede:
        // A host with colons is IPv6 and is bracketed so that deNome's '[' branch reads it back
        // whole.
        if (endereco.contains(QLatin1Char(':')))
            return QStringLiteral("escpos://[%1]:%2").arg(endereco).arg(porta);
        return QStringLiteral("escpos://%1:%2").arg(endereco).arg(porta);
    case Tipo::EscPosDispositivo:
        // Speed 0 is left out, so reading the name back gives 0 again.
        if (porta > 0)
            return QStringLiteral("escpos:%1@%2").arg(endereco).arg(porta);
        return QStringLiteral("escpos:") + endereco;
    }
    return {};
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
    case Tipo::EscPosRede:
        return QStringLiteral("impressora térmica %1").arg(paraNome().mid(9));
    case Tipo::EscPosDispositivo:
        return QStringLiteral("impressora térmica %1").arg(endereco);
    }
    return {};
}

DestinoImpressao DestinoImpressao::resolver(const QString &nomePadrao) const
{
    if (tipo != Tipo::Padrao)
        return *this;
    // A default name that is itself empty or "Default" yields a Padrao again, the system's default
    // printer.
    return deNome(nomePadrao);
}
