#pragma once

#include "conexao.h"
#include "erros.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>

// How long a conflicting transaction keeps being run again before its
// error reaches the operator: well inside the statement time-limit the
// window waits for.
inline constexpr int kLimiteRepeticaoMs = 4000;

// The wait before the next run of a transaction undone by a conflict: a
// random share of a ceiling that doubles with each try, from 8 ms up to
// 100 ms, so that stations that met once do not meet again in step. The
// ceiling stays low: a station that keeps losing must not wait longer and
// longer while the others go on winning.
inline int esperaAntesDeRepetir(int tentativa)
{
    const int teto = std::min(4 << std::min(tentativa, 5), 100);
    return 1 + int(QRandomGenerator::global()->bounded(teto));
}

// Runs a transaction of its own (funcao begins and commits it) again when
// the engine undid it because another station's transaction wrote the same
// rows: a deadlock on MariaDB, an update conflict on Firebird, a failed
// certification between the nodes of a Galera cluster (1213 at commit).
// Undone, it changed nothing. On a cluster the winner's writes take a
// moment to reach this node, and several stations may want one number, so
// each run waits a random, growing while first (on the connection's own
// thread); after limiteMs in all the conflict is thrown.
template<typename Funcao>
auto repetirEmConflito(ConexaoBanco &conexao, Funcao funcao, int limiteMs = kLimiteRepeticaoMs)
{
    QElapsedTimer desde;
    desde.start();
    for (int tentativa = 1;; ++tentativa) {
        int espera = 0;
        try {
            return funcao();
        } catch (const ErroBanco &e) {
            if (!e.conflito() || conexao.emTransacao())
                throw;
            espera = esperaAntesDeRepetir(tentativa);
            if (desde.elapsed() + espera > limiteMs)
                throw;
        }
        QThread::msleep(espera);
    }
}
