#pragma once

#include <QString>

// The embedded demo store: two SQLite files in a folder, created and seeded
// when absent, so the program runs on a fresh machine.
struct LojaDemo
{
    QString pasta;
    QString arquivoPdv() const { return pasta + QStringLiteral("/pdv.db"); }
    QString arquivoLoja() const { return pasta + QStringLiteral("/loja.db"); }
    QString pastaImpressoes() const { return pasta + QStringLiteral("/impressoes"); }
    QString impressoraPadrao() const { return QStringLiteral("pdf:") + pastaImpressoes() + QStringLiteral("/caixa"); }
    QString impressoraCozinha() const { return QStringLiteral("pdf:") + pastaImpressoes() + QStringLiteral("/cozinha"); }
};

// Creates whichever of the two demo databases is missing. Throws ErroVuvavir.
void garantirLojaDemo(const LojaDemo &demo);
