// The order pad command (F5, "Vuvavir"): selects an open number or opens a
// new one for an attendant, marks it on the map or lists it in the overflow
// grid, and hands over to item entry with the product lookup open.
#include "principal.h"

#include "botao_glow.h"
#include "cabecalho_mesa.h"
#include "conversoes.h"
#include "edit_numerico.h"
#include "erros.h"
#include "mapa_mesas.h"
#include "mensagens.h"
#include "mesa_abertura.h"
#include "loja.h"
#include "mesas_store.h"
#include "modulo.h"
#include "vuvavir.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>

bool TfrmPrincipal::perguntarAtendente(const QString &numero, QWidget *dono)
{
    m_valores.confirmado = false;
    m_valores.cod_funci.clear();
    m_valores.nome_funci.clear();
    Tfrmmesa_abertura dialogo(m_modulo->loja(), m_valores, numero, dono);
    dialogo.exec();
    return m_valores.confirmado;
}

void TfrmPrincipal::abrirComAtendente(const QString &numero)
{
    const int n = textoParaInteiro(numero);
    const QDateTime agora = relogio().agora();
    lb_funci->setText(m_valores.nome_funci);
    lb_mesa->setText(numero);
    lb_data->setText(agora.date().toString(QStringLiteral("dd/MM/yyyy")));
    lb_hora->setText(MesasStore::textoHora(agora.time()));
    ed_total_vuvavir->setValor(0);
    const bool aberta = m_modulo->loja().abrirNumero(n, agora, m_valores.cod_funci, m_valores.nome_funci);
    if (!aberta) {
        // Another station opened it between our check and our row: it is
        // open, with that station's attendant; nothing is written twice.
        const std::optional<CabecalhoMesa> cabecalho = cabecalhoMesa(n);
        if (!cabecalho)
            throw ErroVuvavir(QStringLiteral("A Mesa/Vuvavir %1 foi aberta e encerrada em outra estação neste instante.").arg(numero));
        mostrarCabecalho(numero, *cabecalho);
        Mensagens::mostrar(this, QStringLiteral("Aviso"),
                           QStringLiteral("A Mesa/Vuvavir %1 acabou de ser aberta em outra estação.\n"
                                          "Ela foi selecionada com o atendente de lá: %2.")
                               .arg(numero, cabecalho->nomeFuncionario.isEmpty() ? cabecalho->codFuncionario : cabecalho->nomeFuncionario),
                           QMessageBox::Information);
    }
}

void TfrmPrincipal::informarVuvavir(const QString &numero, QWidget *dialogo)
{
    const int n = textoParaInteiro(numero);
    lb_mesa->setText(numero);
    if (const std::optional<CabecalhoMesa> cabecalho = cabecalhoMesa(n)) {
        mostrarCabecalho(numero, *cabecalho);
        m_valores.confirmado = true;
        return;
    }
    if (!perguntarAtendente(numero, dialogo)) {
        m_valores.confirmado = false;
        return;
    }
    abrirComAtendente(numero);
    m_valores.confirmado = true;
}

void TfrmPrincipal::bt_vuvavirClick()
{
    desmarca();
    m_valores.confirmado = false;
    {
        TfrmVuvavir dialogo([this](const QString &numero, QWidget *d) { informarVuvavir(numero, d); }, this);
        dialogo.exec();
    }
    if (!m_valores.confirmado) {
        lb_funci->clear();
        lb_mesa->clear();
        lb_data->clear();
        lb_hora->clear();
        ed_total_vuvavir->setValor(0);
        return;
    }
    const QString numero = lb_mesa->text();
    const int n = textoParaInteiro(numero);
    if (n > MapaMesas::kLimiteBotoes) {
        m_mapa->colocarNoGridUmaVez(n);
    } else {
        const QString funcionario = lb_funci->text();
        desmarca();
        lb_mesa->setText(numero);
        // Another station may have closed it since the pad dialog looked.
        if (const std::optional<CabecalhoMesa> cabecalho = cabecalhoMesa(n)) {
            mostrarCabecalho(numero, *cabecalho);
            lb_funci->setText(funcionario);
        } else {
            if (!perguntarAtendente(numero, this)) {
                desmarca();
                return;
            }
            abrirComAtendente(numero);
        }
        localiza_mesa(n);
    }
    pn_consumo->setEnabled(true);
    pn_mesa->setEnabled(true);
    ed_produto_codigo->setFocus();
    localizar();
}
