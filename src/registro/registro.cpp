/*
 * Defines the categories declared in registro.h; each has QtInfoMsg as its default minimum, so
 * debug output is off unless a rule enables it.
 */
#include "registro.h"

Q_LOGGING_CATEGORY(lcInicio, "vuvavir.inicio", QtInfoMsg)
Q_LOGGING_CATEGORY(lcConexao, "vuvavir.conexao", QtInfoMsg)
Q_LOGGING_CATEGORY(lcMensagem, "vuvavir.mensagem", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPedidos, "vuvavir.pedidos", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBalanca, "vuvavir.balanca", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSessao, "vuvavir.sessao", QtInfoMsg)
Q_LOGGING_CATEGORY(lcThreads, "vuvavir.threads", QtInfoMsg)
