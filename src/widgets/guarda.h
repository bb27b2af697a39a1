#pragma once

#include "erros.h"
#include "mensagens.h"

#include <exception>
#include <utility>

// The one guard around every user action (button, key, timer tick): an error
// no operation handles ends the action and shows the standard error box; the
// application goes on. Returns false when the action failed.
template <typename Acao>
bool guardar(QWidget *pai, Acao &&acao)
{
    try {
        std::forward<Acao>(acao)();
        return true;
    } catch (const ErroConexao &e) {
        // What became of the action in Portuguese; the driver's words for
        // the technician.
        Mensagens::erroPadrao(pai, e.texto(), e.detalhe());
    } catch (const ErroVuvavir &e) {
        Mensagens::erroPadrao(pai, e.texto());
    } catch (const std::exception &e) {
        Mensagens::erroPadrao(pai, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

// A slot for connect(): the member function of janela, run under the guard.
template <typename Janela>
auto guardado(Janela *janela, void (Janela::*metodo)())
{
    return [janela, metodo] { guardar(janela, [&] { (janela->*metodo)(); }); };
}
