#pragma once

#include <QString>

// Where a print job goes: the printer that stands for "Default", a printer
// named by the station, or a folder that receives each job as a new PDF file
// (a name of the form "pdf:DIR").
struct DestinoImpressao
{
    enum class Tipo { Padrao, Nomeada, Pdf };
    Tipo tipo = Tipo::Padrao;
    QString nome;  // printer name (Nomeada)
    QString pasta; // folder (Pdf)

    static DestinoImpressao deNome(const QString &nome);
    QString descricao() const;
};
