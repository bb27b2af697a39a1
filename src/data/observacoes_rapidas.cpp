/*
 * Loads the quick kitchen notes from a text file, falling back to the built-in list. ler checks,
 * in order, that the file exists, is not a folder, opens, reads and decodes as UTF-8. Each failure
 * after the existence check returns padrao() with a Portuguese reason built by a single helper. A
 * missing file returns padrao() with no reason.
 */
#include "observacoes_rapidas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

QString ObservacoesRapidas::arquivoAoLadoDe(const QString &arquivoCfg)
{
    return QFileInfo(arquivoCfg).absoluteDir().filePath(QStringLiteral("observacoes.txt"));
}

QStringList ObservacoesRapidas::padrao()
{
    return {
        QStringLiteral("SEM CEBOLA"),     QStringLiteral("SEM TOMATE"),     QStringLiteral("SEM ALFACE"),
        QStringLiteral("SEM MAIONESE"),   QStringLiteral("SEM PIMENTA"),    QStringLiteral("SEM QUEIJO"),
        QStringLiteral("POUCO SAL"),      QStringLiteral("SEM SAL"),        QStringLiteral("MAL PASSADO"),
        QStringLiteral("AO PONTO"),       QStringLiteral("BEM PASSADO"),    QStringLiteral("MOLHO À PARTE"),
        QStringLiteral("SEM AÇÚCAR"),     QStringLiteral("COM ADOÇANTE"),   QStringLiteral("SEM GELO"),
        QStringLiteral("COM GELO E LIMÃO"), QStringLiteral("BEM GELADA"),   QStringLiteral("CAPRICHAR"),
        QStringLiteral("PARA VIAGEM"),    QStringLiteral("SAIR JUNTO"),     QStringLiteral("SEM LACTOSE"),
        QStringLiteral("SEM GLÚTEN"),     QStringLiteral("PORÇÃO INFANTIL"), QStringLiteral("URGENTE"),
    };
}

ObservacoesRapidas::Leitura ObservacoesRapidas::ler(const QString &arquivo)
{
    const QFileInfo info(arquivo);
    // A missing file is the normal case rather than a failure, so erro stays empty.
    if (!info.exists())
        return {padrao(), {}};
    const auto falha = [&](const QString &motivo) {
        return Leitura{padrao(), QStringLiteral("O arquivo de observações %1 não pôde ser lido (%2). "
                                                "Serão usadas as observações padrão.")
                                     .arg(QDir::toNativeSeparators(arquivo), motivo)};
    };
    if (info.isDir())
        return falha(QStringLiteral("é uma pasta"));
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return falha(f.errorString());
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return falha(f.errorString());
    // A stateful decoder is used so that invalid bytes can be detected; QString::fromUtf8 would
    // silently replace them with replacement characters.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString texto = utf8(bytes);
    if (utf8.hasError())
        return falha(QStringLiteral("não está em UTF-8"));

    Leitura r;
    // Splitting on '\n' alone leaves the '\r' of CRLF files at each line's end, which trimmed()
    // then removes.
    for (const QString &linha : texto.split(QLatin1Char('\n'))) {
        const QString nota = linha.trimmed();
        if (nota.isEmpty() || nota.startsWith(QLatin1Char(';')))
            continue;
        r.notas.append(nota);
        // Only kept notes count toward the limit, so comments and blanks never use up buttons; a
        // file holding only comments or blanks gives an empty list, not the built-in one.
        if (r.notas.size() == kMaximo)
            break;
    }
    return r;
}
