#pragma once

#include <QLoggingCategory>

// What the station's support log records, one category per kind of event.
// Info and above are on by default; QT_LOGGING_RULES turns any of them off
// (or debug on), as in every Qt program: "vuvavir.mensagem=false".
Q_DECLARE_LOGGING_CATEGORY(lcInicio)   // vuvavir.inicio: version, start-up, end
Q_DECLARE_LOGGING_CATEGORY(lcConexao)  // vuvavir.conexao: each attempt of the chains, connections lost and restored
Q_DECLARE_LOGGING_CATEGORY(lcMensagem) // vuvavir.mensagem: every message box shown
Q_DECLARE_LOGGING_CATEGORY(lcPedidos)  // vuvavir.pedidos: kitchen tickets failed, retried, reprinted, discarded
Q_DECLARE_LOGGING_CATEGORY(lcBalanca)  // vuvavir.balanca: scale errors
Q_DECLARE_LOGGING_CATEGORY(lcSessao)   // vuvavir.sessao: why the kiosk session started the terminal again
Q_DECLARE_LOGGING_CATEGORY(lcThreads)  // vuvavir.threads: worker threads left behind, stuck in a driver or a device
