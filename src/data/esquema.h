#pragma once

#include <QString>
#include <QStringList>

class ConexaoBanco;

// Creates the point-of-sale system's tables in the demo and test databases;
// in a real store the program creates only its own (tabelas_terminal.h).
enum class BaseEsquema { Pdv, Loja };
void criarTabelas(ConexaoBanco &conexao, BaseEsquema base);

// The statements of schema/<engine>/<arquivo>.sql for the connection's
// engine, comments left out.
QStringList comandosDoEsquema(const ConexaoBanco &conexao, const QString &arquivo);
