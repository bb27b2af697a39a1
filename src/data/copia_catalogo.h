#pragma once

#include <QString>

class ConexaoBanco;

// The station's own copy of the store's catalogue (c000025) and staff
// (c000008), so that products and attendants are found while the store is
// out of reach. It is an SQLite file with the store's own tables and
// columns: the stores that search the store search the copy unchanged.
class CopiaCatalogo
{
public:
    struct Resultado
    {
        bool mudou = false; // the copy was written
        int produtos = 0;
        int funcionarios = 0;
    };

    // The copy's file in the station's data folder.
    static QString arquivoPadrao();

    // Creates the copy's tables when missing (copia: an SQLITE connection).
    static void preparar(ConexaoBanco &copia);

    // Reads the catalogue and the staff from the store and writes them to
    // the copy, in one transaction, only when they differ from what the copy
    // holds (compared by a digest of every row). A failure leaves the copy
    // as it was.
    static Resultado atualizar(ConexaoBanco &loja, ConexaoBanco &copia);

    // Whether the copy was ever filled (a station that never reached its
    // store has nothing to search).
    static bool preenchida(ConexaoBanco &copia);
};
