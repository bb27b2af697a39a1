#pragma once

#include "conexao.h"
#include "erros.h"

#include <QRandomGenerator>
#include <QThread>
#include <algorithm>

// Runs a transaction of its own (funcao begins and commits it) again when
// the engine undid it because another station's transaction held the same
// rows (a deadlock): undone, it changed nothing. MariaDB does that even to
// two stations that each look for a missing number before writing it; with
// several at once on the same gap, retrying at once only meets the same
// deadlock again, so each retry waits a random, growing while (a few ms,
// on the connection's own thread) to let one station through first.
template<typename Funcao>
auto repetirEmConflito(ConexaoBanco &conexao, Funcao funcao, int tentativas = 12)
{
    for (int tentativa = 1;; ++tentativa) {
        try {
            return funcao();
        } catch (const ErroBanco &e) {
            if (!e.conflito() || tentativa >= tentativas || conexao.emTransacao())
                throw;
        }
        const int teto = std::min(5 << std::min(tentativa, 5), 150);
        QThread::msleep(1 + QRandomGenerator::global()->bounded(teto));
    }
}
