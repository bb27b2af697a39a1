#pragma once

#include <QString>

class ConexaoBanco;

// Creates the tables of the demo and test databases. The program never
// creates tables in a real store.
enum class BaseEsquema { Pdv, Loja };
void criarTabelas(ConexaoBanco &conexao, BaseEsquema base);
