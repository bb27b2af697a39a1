#pragma once

#include "conexao.h"

// Connection settings from an address given on the command line:
//   sqlite:PATH
//   mysql://USER:PASSWORD@HOST[:PORT]/DATABASE
//   firebird://USER:PASSWORD@HOST[:PORT]/PATH   (//PATH for an absolute path)
// Throws ErroVuvavir for anything else.
ConfigConexao configDeEndereco(const QString &endereco);
