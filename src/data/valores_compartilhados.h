#pragma once

#include <QString>

// Values the dialogs hand back to the main window. Each caller clears the
// one it reads before showing the dialog or after acting on it, so that one
// confirmation or one password serves one action.
struct ValoresCompartilhados
{
    bool confirmado = false;
    QString cod_funci;
    QString nome_funci;
    bool autorizado = false;
    QString produto_escolhido;
    double qtde_escolhida = 0.0;
    QString mesa_destino;
    int timeout_balanca = 0;
};
