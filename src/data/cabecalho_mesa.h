#pragma once

#include <QString>
#include <optional>

class ConexaoBanco;

// What the service panel shows of an open number: its attendant, when it was
// opened and its running total (live items only).
struct CabecalhoMesa
{
    int numero = 0;
    QString codFuncionario;
    QString nomeFuncionario; // empty when the code is not (or no longer) in c000008
    QString data;
    QString hora;
    double total = 0;
};

// Reads the header of an open number; nullopt when the number is not open.
std::optional<CabecalhoMesa> lerCabecalhoMesa(ConexaoBanco &loja, int numero);
