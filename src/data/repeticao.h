#pragma once

#include "conexao.h"
#include "erros.h"

// Runs a transaction of its own (funcao begins and commits it) again when
// the engine undid it because another station's transaction held the same
// rows (a deadlock): undone, it changed nothing. MariaDB does that even to
// two stations that each look for a missing number before writing it.
template<typename Funcao>
auto repetirEmConflito(ConexaoBanco &conexao, Funcao funcao, int tentativas = 5)
{
    for (int tentativa = 1;; ++tentativa) {
        try {
            return funcao();
        } catch (const ErroBanco &e) {
            if (!e.conflito() || tentativa >= tentativas || conexao.emTransacao())
                throw;
        }
    }
}
