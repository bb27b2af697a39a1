#pragma once

class ConexaoBanco;

// Number locks in the store's vuvavir_trava (the terminal's own table):
// inside a transaction, marcar adds 1 to the number's row, creating it the
// first time. A real write, so the engine itself makes two stations'
// transactions on one number conflict: a row lock on one MariaDB server, an
// update conflict on Firebird, a certification failure between the nodes
// of a Galera cluster. The losing transaction fails with a conflict
// (ErroBanco::conflito) and is run again (repeticao.h).
class TravasNumero
{
public:
    explicit TravasNumero(ConexaoBanco &loja) : m_loja(loja) {}

    // Whether the store has the table; without it marcar does nothing.
    bool disponivel();
    void marcar(int numero);

private:
    ConexaoBanco &m_loja;
};
