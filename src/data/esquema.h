#pragma once

#include <QString>
#include <QStringList>

class ConexaoBanco;

// Creates the tables of the demo and test databases. The program never
// creates tables in a real store.
enum class BaseEsquema { Pdv, Loja };
void criarTabelas(ConexaoBanco &conexao, BaseEsquema base);

// The statements of schema/<engine>/<arquivo>.sql for the connection's
// engine, comments left out.
QStringList comandosDoEsquema(const ConexaoBanco &conexao, const QString &arquivo);
