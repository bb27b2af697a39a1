#pragma once

#include "conexao.h"
#include "modulo.h"
#include "relogio.h"

#include <QString>
#include <functional>

// What the main window is given from outside: where its databases and its
// configuration file are, which printer stands for "Default", and how the
// application is told to end.
struct AmbientePrincipal
{
    OpcoesBanco banco;
    QString arquivoCfg;
    QString impressoraPadrao; // empty: the system's default printer
    AbridorConexao abridor = abrirConexaoQt;
    Relogio relogio; // every date and time the window writes or shows
    // The station's journal of items and catalogue copy; empty: in the
    // user's data folder of the program.
    QString pastaDiario;
    QString arquivoCopia;
    std::function<void()> terminar;
};

// Parses the command line into an environment. Returns an error text (in
// Portuguese) for bad options; sets mostrarAjuda for --help.
struct OpcoesLinhaComando
{
    AmbientePrincipal ambiente;
    bool mostrarAjuda = false;
    bool mostrarVersao = false; // --version
    bool medirInicio = false; // --medir-inicio: print the time to the first paint and exit
    QString pastaDemo; // set with --demo
    QString erro;
};
OpcoesLinhaComando lerLinhaComando(const QStringList &argumentos, const QString &pastaExecutavel, const QString &pastaDadosUsuario);
QString textoAjuda();
// The support log's file: VUVAVIR_REGISTRO when set, else the station's
// state folder (ArquivoRegistro::caminhoPadrao).
QString caminhoRegistro();
