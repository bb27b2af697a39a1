#pragma once

#include <QString>
#include <QStringList>

// The quick notes offered for a kitchen note ("SEM CEBOLA"): the lines of
// CFG/observacoes.txt beside cfg.ini, which the IT person edits, or a
// built-in list of common notes when there is no such file.
class ObservacoesRapidas
{
public:
    static constexpr int kMaximo = 24; // buttons the dialog shows

    struct Leitura
    {
        QStringList notas;
        // Why the file could not be used (in Portuguese); the built-in list
        // came back instead. Empty when nothing went wrong.
        QString erro;
    };

    // observacoes.txt in the folder of the given cfg.ini.
    static QString arquivoAoLadoDe(const QString &arquivoCfg);
    // UTF-8, one note a line, blanks around it dropped; blank lines and lines
    // starting with ";" ignored; the first kMaximo notes. A missing file gives
    // the built-in list; a file that cannot be read (or is not UTF-8) gives
    // the built-in list and the reason.
    static Leitura ler(const QString &arquivo);
    static QStringList padrao();
};
