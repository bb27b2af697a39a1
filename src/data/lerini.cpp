/*
 * Reads a single value from an ini file in one pass: the whole file is decoded as UTF-8, or as
 * Latin-1 when that fails, a leading byte-order mark is dropped, and lines are scanned for the
 * first matching key inside the matching section.
 */
#include "lerini.h"

#include <QFile>
#include <QStringDecoder>

namespace {

QString decodificar(const QByteArray &bytes)
{
    // Station files are often saved in Windows-1252; fall back to Latin-1
    // when the bytes are not valid UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8.decode(bytes);
    if (utf8.hasError())
        texto = QString::fromLatin1(bytes);
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    return texto;
}

} // namespace

QString LerIni(const QString &Arq, const QString &Secao, const QString &Ident, const QString &Def)
{
    QFile arquivo(Arq);
    if (!arquivo.open(QIODevice::ReadOnly))
        return Def;
    const QString texto = decodificar(arquivo.readAll());
    arquivo.close();

    bool naSecao = false;
    const auto linhas = QStringView(texto).split(u'\n');
    for (QStringView linha : linhas) {
        linha = linha.trimmed();
        if (linha.isEmpty() || linha.startsWith(u';') || linha.startsWith(u'#'))
            continue;
        if (linha.startsWith(u'[')) {
            const qsizetype fim = linha.indexOf(u']');
            // A header with no closing bracket takes the rest of the line as its name; a later
            // header with the same name turns matching on again.
            const QStringView nome = linha.mid(1, fim < 0 ? -1 : fim - 1).trimmed();
            naSecao = nome.compare(Secao.trimmed(), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!naSecao)
            continue;
        const qsizetype igual = linha.indexOf(u'=');
        if (igual < 0)
            continue;
        // Example: under [Banco], the line " Porta = 3050 " with Ident "porta" returns "3050".
        if (linha.left(igual).trimmed().compare(Ident.trimmed(), Qt::CaseInsensitive) == 0)
            return linha.mid(igual + 1).trimmed().toString();
    }
    return Def;
}
