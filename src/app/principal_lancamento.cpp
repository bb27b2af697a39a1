// Item entry and recording: the entry line of the main window turns what
// the waiter types into one product with a quantity, and "Gravar" records it
// for the selected table and sends its kitchen ticket.
#include "principal.h"

#include "aviso_pendentes.h"
#include "botao_glow.h"
#include "canal_banco.h"
#include "convencoes.h"
#include "conversoes.h"
#include "edit_numerico.h"
#include "erros.h"
#include "espera_janela.h"
#include "gravacao_consumo.h"
#include "frm_balanca.h"
#include "loja.h"
#include "guarda.h"
#include "loc_produto.h"
#include "mensagens.h"
#include "modulo.h"
#include "observacao_item.h"
#include "observacoes_rapidas.h"
#include "reenvio_pedidos.h"
#include "servico_impressao.h"

#include <QApplication>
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
    bt_gravar_consumo->installEventFilter(this);
    connect(ed_produto_codigo, &QLineEdit::textChanged, this, &TfrmPrincipal::habilitarObservacao);
    connect(ed_qtde, &QLineEdit::textChanged, this, &TfrmPrincipal::seguirTotalDaLinha);
    connect(ed_unitario, &QLineEdit::textChanged, this, &TfrmPrincipal::seguirTotalDaLinha);
    connect(bt_observacao, &QPushButton::clicked, this, guardado(this, &TfrmPrincipal::bt_observacaoClick));
    connect(Observacao1, &QAction::triggered, this, [this] {
        if (bt_observacao->isEnabled())
            guardar(this, [this] { bt_observacaoClick(); });
    });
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
    } else if (alvo == bt_gravar_consumo && evento->type() == QEvent::EnabledChange) {
        habilitarObservacao();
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
    mostrarObservacao(QString());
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
    bt_balanca->setEnabled(false); // as entering the product field does, with or without the window active
}

void TfrmPrincipal::habilitarObservacao()
{
    // While "Gravar" can be pressed and a product is on the line.
    bt_observacao->setEnabled(bt_gravar_consumo->isEnabled() && !ed_produto_codigo->text().isEmpty());
}

void TfrmPrincipal::mostrarObservacao(const QString &observacao)
{
    m_observacao = observacao;
    lb_observacao->setText(observacao);
}

void TfrmPrincipal::tomarProduto(const Produto &produto, double qtde)
{
    // A new line: the note of the previous product does not carry over.
    mostrarObservacao(QString());
    ed_produto_codigo->setText(produto.codigo);
    ed_produto_nome->setText(produto.produto);
    ed_produto_nome->setCursorPosition(0); // a name wider than the field shows its start
    ed_qtde->setValor(qtde);
    ed_unitario->setValor(produto.precovenda); // the line total follows (seguirTotalDaLinha)
    ed_unidade->setText(produto.unidade);
    bt_gravar_consumo->setEnabled(true);
    ed_qtde->setFocus();
    // The quantity is entered with the product: the scale is offered now,
    // also when the focus reaches the field only once the window is active
    // again after the lookup (a focus that entrouNoCampo does not count).
    bt_balanca->setEnabled(true);
}

void TfrmPrincipal::seguirTotalDaLinha()
{
    // Whichever way the quantity got there (typed, weighed, from the
    // lookup), "Total" shows quantity x unit price; a quantity being typed
    // that is not yet a number leaves it as it was.
    try {
        ed_total->setValor(ed_qtde->valor() * ed_unitario->valor());
    } catch (const ErroVuvavir &) {
    }
}

void TfrmPrincipal::abrirLocalizador(int modo, const QList<Produto> &produtos)
{
    m_valores.produto_escolhido.clear();
    TfrmLoc_produto dialogo(m_modulo->loja(), m_valores, this);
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
    const QList<Produto> achados = m_modulo->loja().produtosPorCodigo(m_valores.produto_escolhido);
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
    // A code wins over a barcode, a barcode over a name.
    const auto [achados, modo] = m_modulo->loja().produtosDigitados(texto, Codigo, CodBarras, Nome);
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
    item.observacao = m_observacao;
    GravacaoConsumo::Resultado gravado;
    try {
        gravado = gravacao().gravarComTicket(lb_mesa->text(), item, m_pendentes->reenvio(), this, avisoDoTicket());
    } catch (const ErroConexao &e) {
        // The line stays as typed, to be recorded again once the store is
        // back (after a look at the table when the outcome is unknown).
        QString texto = e.textoParaItem();
        if (e.incerto())
            texto += QStringLiteral("\nO pedido da cozinha ficou em \"pedidos não impressos\": reimprima-o de lá se o item "
                                    "estiver na mesa, ou descarte-o.");
        Mensagens::erroPadrao(this, texto, e.detalhe());
        return;
    }

    // The item is recorded: from here on the line is done, whatever happens
    // to its ticket, so the same line is never recorded twice.
    ed_total_vuvavir->setValor(ed_total_vuvavir->valor() + total);
    limparLinha(LimpezaLinha::Gravado);
    if (!gravado.guardado)
        Mensagens::mostrar(this, QStringLiteral("Atenção"),
                           QStringLiteral("O item foi gravado, mas o pedido da cozinha não pôde ser guardado nem impresso: avise a cozinha."),
                           QMessageBox::Warning);
}

GravacaoConsumo TfrmPrincipal::gravacao()
{
    return GravacaoConsumo(*m_modulo, *m_impressao, relogio());
}

ServicoImpressao::Retorno TfrmPrincipal::avisoDoTicket()
{
    // A print result may come while the store is being waited for: the box
    // waits for the end of that call.
    const QPointer<TfrmPrincipal> janela(this);
    return [janela](const ResultadoImpressao &r) {
        const auto avisar = [janela](const QString &texto) {
            EsperaJanela::daAplicacao().quandoLivre([janela, texto] {
                if (janela)
                    Mensagens::mostrar(janela, QStringLiteral("Atenção"), texto, QMessageBox::Warning);
            });
        };
        if (r.estado == ResultadoImpressao::Estado::SemResposta)
            avisar(QStringLiteral("O item foi gravado. A impressora não respondeu: confira se o pedido da cozinha saiu. "
                                  "Se ela recusar o pedido, ele fica em \"pedidos não impressos\" e será impresso de novo.\n")
                   + r.erro);
        else if (!r.ok())
            avisar(QStringLiteral("O item foi gravado, mas o pedido da cozinha não foi impresso. O pedido foi guardado "
                                  "e será impresso de novo automaticamente (veja \"pedidos não impressos\").\n")
                   + r.erro);
    };
}

void TfrmPrincipal::bt_observacaoClick()
{
    if (!bt_observacao->isEnabled())
        return; // no product taken
    // Back where the waiter was (the quantity, "Gravar") whatever happens.
    const QPointer<QWidget> antes = QApplication::focusWidget();
    const auto depois = qScopeGuard([this, antes] {
        QWidget *alvo = (antes && antes->window() == this && antes->isEnabled()) ? antes.data() : ed_qtde;
        // Given back, not entered: the scale button keeps its state.
        if (!alvo->hasFocus())
            alvo->setFocus(Qt::ActiveWindowFocusReason);
    });
    const int largura = m_modulo->loja().larguraObservacao();
    const ObservacoesRapidas::Leitura notas = ObservacoesRapidas::ler(ObservacoesRapidas::arquivoAoLadoDe(m_ambiente.arquivoCfg));
    if (!notas.erro.isEmpty() && !m_avisouObservacoes) {
        m_avisouObservacoes = true;
        Mensagens::mostrar(this, QStringLiteral("Atenção"), notas.erro, QMessageBox::Warning);
    }
    TfrmObservacao dialogo(ed_produto_nome->text(), m_observacao, notas.notas, largura, this);
    if (dialogo.exec() == QDialog::Accepted)
        mostrarObservacao(dialogo.observacao());
}
