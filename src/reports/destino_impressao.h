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

    // The target a Padrao stands for on this station: nomePadrao (the
    // --impressora-padrao option, itself a name such as "pdf:DIR"), or the
    // system's default printer when nomePadrao is empty or "Default".
    // Other targets are returned unchanged.
    DestinoImpressao resolver(const QString &nomePadrao) const;

    bool operator==(const DestinoImpressao &) const = default;
};
