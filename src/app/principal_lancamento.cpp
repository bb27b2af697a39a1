// Item entry and recording: the entry line of the main window turns what
// the waiter types into one product with a quantity, and "Gravar" records it
// for the selected table and sends its kitchen ticket.
#include "principal.h"

#include "aviso_pendentes.h"
#include "botao_glow.h"
#include "convencoes.h"
#include "conversoes.h"
#include "edit_numerico.h"
#include "erros.h"
#include "gravacao_consumo.h"
#include "frm_balanca.h"
#include "itens_store.h"
#include "guarda.h"
#include "loc_produto.h"
#include "mensagens.h"
#include "modulo.h"
#include "produtos_store.h"
#include "reenvio_pedidos.h"
#include "servico_impressao.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>

namespace {

enum ModoBusca { Nome = 0, Codigo = 1, CodBarras = 2 };

// The field was entered by the waiter (Tab, click, a focus move of the
// program), not given back with the window after a dialog or a menu.
bool entrouNoCampo(QEvent *evento)
{
    if (evento->type() != QEvent::FocusIn)
        return false;
    const Qt::FocusReason motivo = static_cast<QFocusEvent *>(evento)->reason();
    return motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason;
}

} // namespace

void TfrmPrincipal::ligarLancamento()
{
    // Every typed letter of the product field is turned to upper case.
    connect(ed_produto_codigo, &QLineEdit::textEdited, this, [this](const QString &texto) {
        const int cursor = ed_produto_codigo->cursorPosition();
        ed_produto_codigo->setText(texto.toUpper());
        ed_produto_codigo->setCursorPosition(cursor);
    });
    ed_produto_codigo->installEventFilter(this);
    ed_qtde->installEventFilter(this);
    connect(C1, &QAction::triggered, this, guardado(this, &TfrmPrincipal::C1Click));
    connect(bt_gravar_consumo, &QPushButton::clicked, this, guardado(this, &TfrmPrincipal::bt_gravar_consumoClick));
    connect(bt_balanca, &QPushButton::clicked, this, guardado(this, &TfrmPrincipal::bt_balancaClick));
    // F10 weighs only while "Balança" is enabled by its own setting (the
    // quantity field got the focus), whatever its panel's.
    connect(Balana1, &QAction::triggered, this, [this] {
        if (habilitadoPorSi(bt_balanca))
            guardar(this, [this] { bt_balancaClick(); });
    });
}

bool TfrmPrincipal::eventFilter(QObject *alvo, QEvent *evento)
{
    if (alvo == ed_produto_codigo) {
        if (entrouNoCampo(evento))
            bt_balanca->setEnabled(false); // ed_produto_codigoEnter
        if (ehTeclaEnter(evento)) {
            guardar(this, [this] { ed_produto_codigoKeyPress(); });
            return true;
        }
    } else if (alvo == ed_qtde) {
        if (entrouNoCampo(evento))
            bt_balanca->setEnabled(true); // ed_qtdeEnter
        if (evento->type() == QEvent::MouseButtonPress)
            guardar(this, [this] { ed_qtdeClick(); });
        if (ehTeclaEnter(evento)) {
            guardar(this, [this] { ed_qtdeKeyPress(); });
            return true;
        }
    }
    return QWidget::eventFilter(alvo, evento);
}

void TfrmPrincipal::limparLinha(LimpezaLinha motivo)
{
    ed_produto_codigo->clear();
    ed_produto_nome->clear();
    ed_qtde->setValor(0);
    ed_unitario->setValor(0);
    ed_total->setValor(0);
    switch (motivo) {
    case LimpezaLinha::Selecao:
        ed_unidade->clear();
        return;
    case LimpezaLinha::Busca:
        ed_unidade->setText(QStringLiteral("UN"));
        break;
    case LimpezaLinha::Gravado:
        bt_gravar_consumo->setEnabled(false);
        break;
    }
    ed_produto_codigo->setFocus();
}

void TfrmPrincipal::tomarProduto(const Produto &produto, double qtde)
{
    ed_produto_codigo->setText(produto.codigo);
    ed_produto_nome->setText(produto.produto);
    ed_qtde->setValor(qtde);
    // The line total is computed later (click in the quantity, recording).
    ed_unitario->setValor(produto.precovenda);
    ed_total->setValor(produto.precovenda);
    ed_unidade->setText(produto.unidade);
    bt_gravar_consumo->setEnabled(true);
    ed_qtde->setFocus();
}

void TfrmPrincipal::abrirLocalizador(int modo, const QList<Produto> &produtos)
{
    m_valores.produto_escolhido.clear();
    TfrmLoc_produto dialogo(m_modulo->Conexao, m_valores, this);
    if (modo >= 0)
        dialogo.definirModo(modo);
    dialogo.preencher(produtos);
    dialogo.exec();
}

void TfrmPrincipal::tomarEscolhido()
{
    if (m_valores.produto_escolhido.isEmpty()) {
        limparLinha(LimpezaLinha::Busca);
        return;
    }
    ed_produto_codigo->setText(m_valores.produto_escolhido);
    const QList<Produto> achados = ProdutosStore(m_modulo->Conexao).porCodigo(m_valores.produto_escolhido);
    if (achados.isEmpty()) {
        // Removed from the catalogue meanwhile.
        Mensagens::erro(this, QStringLiteral("Produto não encontrado!"));
        limparLinha(LimpezaLinha::Busca);
        return;
    }
    tomarProduto(achados.constFirst(), m_valores.qtde_escolhida);
}

void TfrmPrincipal::ed_produto_codigoKeyPress()
{
    const QString texto = ed_produto_codigo->text();
    if (texto.isEmpty()) {
        abrirLocalizador(-1, {});
        tomarEscolhido();
        return;
    }
    ProdutosStore produtos(m_modulo->Conexao);
    int modo = Codigo;
    // A code wins over a barcode, a barcode over a name.
    QList<Produto> achados = produtos.porCodigo(::zerarcodigo(texto, 6));
    if (achados.isEmpty()) {
        achados = produtos.porCodBarra(texto);
        if (!achados.isEmpty())
            modo = CodBarras;
    }
    if (achados.isEmpty()) {
        achados = produtos.porNome(texto);
        if (achados.size() > 1)
            modo = Nome;
    }
    if (achados.isEmpty()) {
        Mensagens::erro(this, QStringLiteral("Produto não encontrado!"));
        limparLinha(LimpezaLinha::Busca);
    } else if (achados.size() == 1) {
        tomarProduto(achados.constFirst(), 1);
    } else {
        abrirLocalizador(modo, achados);
        tomarEscolhido();
    }
}

void TfrmPrincipal::localizar()
{
    abrirLocalizador(Nome, {});
    tomarEscolhido();
}

void TfrmPrincipal::C1Click()
{
    // Browsing only: a pick is not taken over.
    abrirLocalizador(-1, {});
    m_valores.produto_escolhido.clear();
}

void TfrmPrincipal::bt_balancaClick()
{
    // Whatever happened (a weight taken, the dialog closed, a failed
    // reading), the next step is "Gravar".
    const auto depois = qScopeGuard([this] { bt_gravar_consumo->setFocus(); });
    TfrmBalanca::pesar(m_modulo->balanca(), m_valores.timeout_balanca, ed_qtde, this);
}

void TfrmPrincipal::ed_qtdeClick()
{
    bt_balanca->setEnabled(false);
    ed_total->setValor(ed_qtde->valor() * ed_unitario->valor());
}

void TfrmPrincipal::ed_qtdeKeyPress()
{
    if (!bt_gravar_consumo->isEnabled())
        throw ErroVuvavir(QStringLiteral("Nenhum produto a gravar: informe o produto antes da quantidade."));
    bt_gravar_consumo->setFocus();
}

void TfrmPrincipal::bt_gravar_consumoClick()
{
    if (ed_produto_codigo->text().isEmpty())
        return;
    const double qtde = ed_qtde->valor();
    if (!(qtde > 0))
        return;
    const double total = qtde * ed_unitario->valor();
    ed_total->setValor(total);

    // Nothing is stored unless the table label holds a number.
    ItemNovo item;
    item.codMesa = mesaSelecionada();
    item.codProduto = ed_produto_codigo->text();
    item.qtde = qtde;
    item.unitario = ed_unitario->valor();
    item.total = total;
    item.produto = ed_produto_nome->text();
    const QVariant codigo = gravacao().gravar(item);

    // The item is recorded: from here on the line is done, whatever happens
    // to its ticket, so the same line is never recorded twice.
    ed_total_vuvavir->setValor(ed_total_vuvavir->valor() + total);
    const QString mesa = lb_mesa->text();
    limparLinha(LimpezaLinha::Gravado);

    imprimirTicketCozinha(mesa, item, codigo);
}

GravacaoConsumo TfrmPrincipal::gravacao()
{
    return GravacaoConsumo(*m_modulo, *m_impressao, relogio());
}

void TfrmPrincipal::imprimirTicketCozinha(const QString &mesa, const ItemNovo &item, const QVariant &codigoItem)
{
    const auto avisar = [this](const QString &texto) {
        Mensagens::mostrar(this, QStringLiteral("Atenção"), texto, QMessageBox::Warning);
    };
    GravacaoConsumo::Ticket ticket;
    try {
        ticket = gravacao().ticket(mesa, item.codProduto, codigoItem);
    } catch (const ErroVuvavir &e) {
        avisar(QStringLiteral("O item foi gravado, mas o pedido da cozinha não foi impresso.\n") + e.texto());
        return;
    }
    // Through the outbox: a ticket that does not print is kept and tried again.
    PedidoPendente pedido;
    pedido.mesa = mesa;
    pedido.produto = item.produto;
    pedido.qtde = item.qtde;
    pedido.momento = ticket.documento.momento;
    pedido.documento = std::move(ticket.documento);
    m_pendentes->reenvio().enviar(std::move(pedido), ticket.destino, this, [avisar](const ResultadoImpressao &r) {
        if (r.estado == ResultadoImpressao::Estado::SemResposta)
            avisar(QStringLiteral("O item foi gravado. A impressora não respondeu: confira se o pedido da cozinha saiu. "
                                  "Se ela recusar o pedido, ele fica em \"pedidos não impressos\" e será impresso de novo.\n")
                   + r.erro);
        else if (!r.ok())
            avisar(QStringLiteral("O item foi gravado, mas o pedido da cozinha não foi impresso. O pedido foi guardado "
                                  "e será impresso de novo automaticamente (veja \"pedidos não impressos\").\n")
                   + r.erro);
    });
}
