/*
 * Shows a table's consumption for review. executar reads the table's items and runs the dialog
 * modally over a ModeloConsumo, whose rows are marked by Space, the buttons or F2/F3. Cancelling
 * marked items needs the password dialog and a confirmation whose default is "No". Transferring
 * asks TfrmTransf_Mesa for a destination and calls Loja::transferir. Both then lower "Valor Atual"
 * by what was done, or re-read the table when the store did fewer items than asked, and report the
 * new value through the context's callback. The shared values carry autorizado, confirmado and
 * mesa_destino between this dialog and the password and destination dialogs. Printing sends a
 * partial bill built from the store's lines to the print service and reports only failures.
 */
#include "mesa_consumo.h"

#include "loja.h"

#include "botao_glow.h"
#include "conta_parcial.h"
#include "conversoes.h"
#include "edit_numerico.h"
#include "erros.h"
#include "fontes.h"
#include "guarda.h"
#include "mensagens.h"
#include "modelo_consumo.h"
#include "senha.h"
#include "servico_impressao.h"
#include "transf_mesa.h"
#include "valores_compartilhados.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QTableView>
#include <cmath>
#include <utility>

namespace {

// Design size; resizeEvent scales column widths and row height by the actual width over this
// width.
constexpr QSize kTamanho{934, 465};
// Design widths of the visible columns (1 to 7); 0 and 8 are hidden.
constexpr int kLarguras[ModeloConsumo::NumColunas] = {60, 19, 67, 255, 65, 63, 68, 181, 60};
// Row height at design size, scaled in resizeEvent and never below 12.
constexpr int kAlturaLinha = 20;

// The text colour an item asks for stays on a selected row: a cancelled row
// is red whether selected or not.
class DelegadoConsumo : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *opcao, const QModelIndex &indice) const override
    {
        QStyledItemDelegate::initStyleOption(opcao, indice);
        // Without a foreground brush the item keeps the stylesheet's selection colour.
        const QVariant cor = indice.data(Qt::ForegroundRole);
        if (cor.canConvert<QBrush>())
            opcao->palette.setBrush(QPalette::HighlightedText, cor.value<QBrush>());
    }
};

// Makes "No" the default button of the next question box while it is
// installed (an answer given by Enter must not cancel anything).
class NaoComoPadrao : public QObject
{
    Q_OBJECT

public:
    // Application-wide, so it sees the Show of any message box opened while this object lives; the
    // destructor removes it.
    NaoComoPadrao() { qApp->installEventFilter(this); }
    ~NaoComoPadrao() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override
    {
        // Only a message box with a "No" button is changed; every other shown widget passes
        // untouched.
        if (evento->type() == QEvent::Show) {
            if (auto *caixa = qobject_cast<QMessageBox *>(alvo)) {
                if (QAbstractButton *nao = caixa->button(QMessageBox::No))
                    caixa->setDefaultButton(qobject_cast<QPushButton *>(nao));
            }
        }
        // The event is never consumed, so the box still shows normally.
        return QObject::eventFilter(alvo, evento);
    }
};

// The guard lives on the stack for this one call, so only question boxes shown while
// Mensagens::confirmar runs get "No" as default.
bool confirmarComNaoPadrao(QWidget *pai, const QString &titulo, const QString &texto)
{
    const NaoComoPadrao naoPadrao;
    return Mensagens::confirmar(pai, titulo, texto);
}

enum class Icone { Marcar, Desmarcar, Transferir, Imprimir };

// The pictures of the action buttons, drawn: white line art on the glossy
// face.
QPixmap desenharIcone(Icone icone)
{
    // Drawn on a transparent 48 by 48 pixmap so the button face shows around the lines.
    QPixmap p(48, 48);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (icone) {
    case Icone::Marcar:
    case Icone::Desmarcar:
        // Both mark icons share the empty box; only Marcar adds the green tick.
        g.drawRoundedRect(QRectF(8, 8, 32, 32), 4, 4);
        if (icone == Icone::Marcar) {
            g.setPen(QPen(QColor(0x9c, 0xf0, 0x7a), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            g.drawPolyline(QPolygonF({QPointF(14, 24), QPointF(21, 32), QPointF(35, 14)}));
        }
        break;
    // Two boxes joined by an amber arrow from left to right.
    case Icone::Transferir: {
        g.drawRoundedRect(QRectF(4, 14, 16, 20), 3, 3);
        g.drawRoundedRect(QRectF(30, 14, 14, 20), 3, 3);
        QPainterPath seta;
        seta.moveTo(12, 24);
        seta.lineTo(36, 24);
        seta.moveTo(29, 17);
        seta.lineTo(37, 24);
        seta.lineTo(29, 31);
        g.setPen(QPen(QColor(0xfe, 0xc7, 0x78), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        g.drawPath(seta);
        break;
    }
    // Printer outline with a white sheet carrying two blue lines.
    case Icone::Imprimir:
        g.drawRect(QRectF(14, 6, 20, 12));
        g.drawRoundedRect(QRectF(6, 18, 36, 16), 3, 3);
        g.setBrush(Qt::white);
        g.drawRect(QRectF(14, 28, 20, 14));
        g.setPen(QPen(QColor(0x13, 0x6f, 0x96), 2));
        g.drawLine(QPointF(17, 33), QPointF(31, 33));
        g.drawLine(QPointF(17, 38), QPointF(28, 38));
        break;
    }
    return p;
}

// An empty name leaves the object name unset, as grupo does for its heading.
QLabel *rotulo(QWidget *pai, const QString &nome, const QString &texto, const QRect &g, int pixels, bool negrito,
               Qt::Alignment alinhamento = Qt::AlignCenter)
{
    auto *l = new QLabel(texto, pai);
    if (!nome.isEmpty())
        l->setObjectName(nome);
    l->setGeometry(g);
    l->setFont(fonteTela(pixels, negrito));
    l->setAlignment(alinhamento);
    return l;
}

// A framed group with its heading, as the main window's panels.
QFrame *grupo(QWidget *pai, const QString &nome, const QString &titulo, const QRect &g)
{
    auto *f = new QFrame(pai);
    f->setObjectName(nome);
    // The "grupo" property is what the stylesheet's QFrame[grupo="true"] rules match.
    f->setProperty("grupo", true);
    f->setGeometry(g);
    // The heading is a 24 px bar across the whole frame, painted blue by its "cabecalho" property.
    rotulo(f, QString(), titulo, QRect(0, 0, g.width(), 24), 14, true)->setProperty("cabecalho", true);
    return f;
}

} // namespace

// The table number comes from the context's text; the items are read before the dialog exists, and
// exec's result is returned.
int TfrmMesa_consumo::executar(const ContextoConsumo &contexto, QWidget *dono)
{
    const int numero = textoParaInteiro(contexto.mesa);
    QList<ItemConsumo> itens = contexto.loja.itensConsumo(numero);
    TfrmMesa_consumo dialogo(contexto, numero, std::move(itens), dono);
    return dialogo.exec();
}

// The model must exist and hold the items before montarGrid attaches it, and definirValorAtual
// needs the field built in montarCabecalho, so the calls keep this order.
TfrmMesa_consumo::TfrmMesa_consumo(const ContextoConsumo &contexto, int numero, QList<ItemConsumo> itens, QWidget *parent)
    : DialogoToque(kTitulo, kTitulo, kTamanho, parent, Faixa::Laranja), m_ctx(contexto), m_numero(numero)
{
    setObjectName(QStringLiteral("frmMesa_consumo"));
    acrescentarEstilo(QStringLiteral(
        "QFrame[grupo=\"true\"] { background: #2a2d30; border: 1px solid #5a6066; border-radius: 5px; }"
        "QFrame[grupo=\"true\"] QLabel { color: white; background: transparent; border: none; }"
        "QFrame[grupo=\"true\"] QLabel[cabecalho=\"true\"] { background: #136f96; border-top-left-radius: 5px; border-top-right-radius: 5px; }"
        "QLabel#lbLegenda { color: white; }"
        "QFrame#pnVermelho { background: rgb(255, 0, 0); border: 1px solid white; }"
        "EditNumerico#ed_total_vuvavir { background: white; color: rgb(255, 0, 0); border: 1px solid #7a9cb8;"
        "  border-radius: 3px; padding: 0 6px; }"
        "QTableView#grid_consumo { background: white; color: black; gridline-color: #b8c4ce;"
        "  selection-background-color: #cde4f5; selection-color: black; }"
        "QTableView#grid_consumo QHeaderView::section { background: #25282b; color: white; border: 1px solid #50555a;"
        "  padding: 0 1px; }"
        "QTableView#grid_consumo QScrollBar:vertical { width: 24px; }"));
    AdvMetroButton3 = botaoTitulo();
    m_modelo = new ModeloConsumo(this);
    m_modelo->substituir(std::move(itens));
    montarCabecalho();
    montarGrid();
    montarBotoes();
    montarMenu();
    definirValorAtual(contexto.valorAtual);
}

TfrmMesa_consumo::~TfrmMesa_consumo() = default;

void TfrmMesa_consumo::montarCabecalho()
{
    QWidget *area = conteudo();
    QFrame *mesa = grupo(area, QStringLiteral("gbMesa"), QStringLiteral("Mesa/Vuvavir"), QRect(8, 6, 150, 80));
    // The label's text is what bt_imprimeClick prints as the table.
    lb_mesa = rotulo(mesa, QStringLiteral("lb_mesa"), m_ctx.mesa, QRect(4, 28, 142, 46), 32, true);

    QFrame *abertura = grupo(area, QStringLiteral("gbAbertura"), QStringLiteral("Abertura"), QRect(166, 6, 170, 80));
    lb_data = rotulo(abertura, QStringLiteral("lb_data"), m_ctx.data, QRect(6, 28, 158, 22), 18, true);
    lb_hora = rotulo(abertura, QStringLiteral("lb_hora"), m_ctx.hora, QRect(6, 52, 158, 22), 18, true);

    QFrame *valor = grupo(area, QStringLiteral("gbValorAtual"), QStringLiteral("Valor Atual"), QRect(344, 6, 236, 80));
    ed_total_vuvavir = new EditNumerico(2, valor);
    ed_total_vuvavir->setObjectName(QStringLiteral("ed_total_vuvavir"));
    ed_total_vuvavir->setGeometry(8, 30, 220, 44);
    ed_total_vuvavir->setFont(fonteTela(32, true));
    // Read-only: the partial bill prints this text as the table's total.
    ed_total_vuvavir->setReadOnly(true);
    ed_total_vuvavir->setFocusPolicy(Qt::NoFocus);

    // The red swatch beside the caption explains the red rows.
    auto *vermelho = new QFrame(area);
    vermelho->setObjectName(QStringLiteral("pnVermelho"));
    vermelho->setGeometry(596, 58, 16, 16);
    rotulo(area, QStringLiteral("lbLegenda"), QStringLiteral("Itens cancelados"), QRect(618, 54, 140, 24), 15, true,
           Qt::AlignLeft | Qt::AlignVCenter);
}

void TfrmMesa_consumo::montarGrid()
{
    grid_consumo = new QTableView(conteudo());
    grid_consumo->setObjectName(QStringLiteral("grid_consumo"));
    grid_consumo->setGeometry(8, 94, 746, 323);
    grid_consumo->setFont(fonteTela(16));
    grid_consumo->setModel(m_modelo);
    grid_consumo->setItemDelegate(new DelegadoConsumo(grid_consumo));
    grid_consumo->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_consumo->setSelectionMode(QAbstractItemView::SingleSelection);
    // Marks change only through Space, the buttons and the menu, never by editing a cell.
    grid_consumo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_consumo->setShowGrid(true);
    grid_consumo->setWordWrap(false);
    // Tab leaves the grid instead of moving between cells.
    grid_consumo->setTabKeyNavigation(false);
    grid_consumo->setSortingEnabled(false);
    grid_consumo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid_consumo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_consumo->verticalHeader()->hide();
    grid_consumo->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A minimum of 1 lets resizeEvent shrink rows below the style's usual minimum, down to its
    // floor of 12.
    grid_consumo->verticalHeader()->setMinimumSectionSize(1);
    grid_consumo->verticalHeader()->setDefaultSectionSize(kAlturaLinha);
    QHeaderView *cabecalho = grid_consumo->horizontalHeader();
    cabecalho->setSectionResizeMode(QHeaderView::Fixed);
    cabecalho->setHighlightSections(false);
    cabecalho->setSectionsClickable(false);
    cabecalho->setMinimumSectionSize(1);
    cabecalho->setFixedHeight(26);
    cabecalho->setFont(fonteTela(12)); // "Quantidade" fits its 65 pixels
    for (int c = 0; c < ModeloConsumo::NumColunas; ++c)
        grid_consumo->setColumnWidth(c, kLarguras[c]);
    grid_consumo->setColumnHidden(ModeloConsumo::ColCodLancamento, true);
    grid_consumo->setColumnHidden(ModeloConsumo::ColCancelado, true);
    // Lets eventFilter catch Space before the view handles it.
    grid_consumo->installEventFilter(this);
}

void TfrmMesa_consumo::montarBotoes()
{
    // Each entry names the member to fill and the handler to connect, so one loop builds all five
    // buttons.
    struct Botao
    {
        BotaoGlow **ponteiro;
        const char *nome;
        QString texto;
        QPixmap imagem;
        void (TfrmMesa_consumo::*acao)();
    };
    const Botao botoes[] = {
        {&bt_marcar, "bt_marcar", QStringLiteral("Marcar Todos"), desenharIcone(Icone::Marcar), &TfrmMesa_consumo::bt_marcarClick},
        {&bt_desmarcar, "bt_desmarcar", QStringLiteral("Desmarcar Todos"), desenharIcone(Icone::Desmarcar),
         &TfrmMesa_consumo::bt_desmarcarClick},
        {&bt_cancel, "bt_cancel", QStringLiteral("Cancelar Item"), QPixmap(QStringLiteral(":/imagens/cancelar.png")),
         &TfrmMesa_consumo::bt_cancelClick},
        {&bt_transf, "bt_transf", QStringLiteral("Transferir para Mesa"), desenharIcone(Icone::Transferir),
         &TfrmMesa_consumo::bt_transfClick},
        {&bt_imprime, "bt_imprime", QStringLiteral("Imprimir Parcial"), desenharIcone(Icone::Imprimir),
         &TfrmMesa_consumo::bt_imprimeClick},
    };
    // Buttons are 76 px tall with an 84 px step, so the five run from y 6 to 418, beside the 323
    // px grid starting at 94.
    int y = 6;
    for (const Botao &b : botoes) {
        auto *botao = new BotaoGlow(b.texto, conteudo());
        botao->setObjectName(QString::fromLatin1(b.nome));
        botao->setGeometry(764, y, 162, 76);
        botao->setFont(fonteTela(15, true));
        botao->setImagem(b.imagem);
        botao->setAutoDefault(false);
        // The created button is written back into its member through the stored pointer.
        connect(botao, &QPushButton::clicked, this, guardado(this, b.acao));
        *b.ponteiro = botao;
        y += 84;
    }
}

void TfrmMesa_consumo::montarMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const auto item = [this](const char *nome, const QString &texto, const QKeySequence &atalho, void (TfrmMesa_consumo::*acao)()) {
        QAction *a = PopupMenu1->addAction(texto);
        a->setObjectName(QString::fromLatin1(nome));
        a->setShortcut(atalho);
        // The shortcuts work while the review is the active window.
        addAction(a);
        connect(a, &QAction::triggered, this, guardado(this, acao));
        return a;
    };
    // F2 to F5 mirror the five buttons; Esc goes to bt_sairClick.
    MarcarTodos1 = item("MarcarTodos1", QStringLiteral("Marcar Todos"), QKeySequence(Qt::Key_F2), &TfrmMesa_consumo::bt_marcarClick);
    DesmarcarTodos1 =
        item("DesmarcarTodos1", QStringLiteral("Desmarcar Todos"), QKeySequence(Qt::Key_F3), &TfrmMesa_consumo::bt_desmarcarClick);
    CancelarItem1 = item("CancelarItem1", QStringLiteral("Cancelar Item"), QKeySequence(Qt::Key_F4), &TfrmMesa_consumo::bt_cancelClick);
    ransferirparamesa1 = item("ransferirparamesa1", QStringLiteral("Transferir para mesa..."), QKeySequence(Qt::Key_F5),
                              &TfrmMesa_consumo::bt_transfClick);
    Sair1 = item("Sair1", QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape), &TfrmMesa_consumo::bt_sairClick);
}

// The value is read back from the field, so what the callers see is what the field holds.
double TfrmMesa_consumo::valorAtual() const { return ed_total_vuvavir->valor(); }

void TfrmMesa_consumo::definirValorAtual(double valor)
{
    ed_total_vuvavir->setValor(valor);
}

// An empty list selects nothing; otherwise the current index is set too, because Space acts on the
// current row, not the selection.
void TfrmMesa_consumo::selecionarPrimeira()
{
    if (m_modelo->linhas() > 0) {
        grid_consumo->selectRow(0);
        grid_consumo->setCurrentIndex(m_modelo->index(0, ModeloConsumo::ColCodigo));
    }
}

void TfrmMesa_consumo::showEvent(QShowEvent *evento)
{
    DialogoToque::showEvent(evento);
    // The grid gets the focus so Space works at once.
    grid_consumo->setFocus();
    selecionarPrimeira();
}

void TfrmMesa_consumo::resizeEvent(QResizeEvent *evento)
{
    DialogoToque::resizeEvent(evento);
    // A resize can come before montarGrid has built the grid.
    if (!grid_consumo)
        return;
    // The grid's columns and rows follow the dialog's scale, as its widgets do.
    const double fator = double(width()) / kTamanho.width();
    for (int c = 0; c < ModeloConsumo::NumColunas; ++c)
        grid_consumo->setColumnWidth(c, int(std::lround(kLarguras[c] * fator)));
    grid_consumo->verticalHeader()->setDefaultSectionSize(std::max(12, int(std::lround(kAlturaLinha * fator))));
}

void TfrmMesa_consumo::contextMenuEvent(QContextMenuEvent *evento)
{
    // exec blocks until the menu closes; its actions run their handlers from inside.
    PopupMenu1->exec(evento->globalPos());
}

bool TfrmMesa_consumo::eventFilter(QObject *alvo, QEvent *evento)
{
    if (alvo == grid_consumo && evento->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(evento)->key() == Qt::Key_Space) {
        // grid_consumoKeyPress: Space toggles the mark of the row under the
        // cursor (the one the arrows move), which every re-read of the list
        // puts back on the first row.
        const QModelIndex atual = grid_consumo->currentIndex();
        // Space is consumed even when there is no current row, so the view never acts on it.
        if (atual.isValid())
            m_modelo->alternar(atual.row());
        return true;
    }
    return DialogoToque::eventFilter(alvo, evento);
}

void TfrmMesa_consumo::bt_marcarClick() { m_modelo->marcarTodos(true); }

void TfrmMesa_consumo::bt_desmarcarClick() { m_modelo->marcarTodos(false); }

void TfrmMesa_consumo::bt_cancelClick()
{
    // One password entry authorises one cancellation attempt, whatever
    // happens below.
    const auto limpar = qScopeGuard([this] { m_ctx.valores.autorizado = false; });
    {
        // In its own scope so the password dialog is gone before the question; it is expected to
        // set valores.autorizado.
        Tfrm_senha senha(m_ctx.loja, m_ctx.valores, this);
        senha.exec();
    }
    // With no items the return still lets the guard clear autorizado.
    if (!m_ctx.valores.autorizado || m_modelo->linhas() == 0)
        return;
    if (!confirmarComNaoPadrao(this, QStringLiteral("Atenção"), QStringLiteral("Confirma o cancelamento do(s) item(s) selecionado(s)?")))
        return;
    // The codes of the rows marked and not already cancelled, as the model gives them.
    const QList<qint64> codigos = m_modelo->marcadosVivos();
    QList<qint64> feitos;
    // A connection error passes unchanged; any other store error is rethrown with a prefix saying
    // nothing was cancelled.
    try {
        feitos = m_ctx.loja.cancelarItens(m_numero, codigos);
    } catch (const ErroConexao &) {
        throw; // says itself whether anything may have been done
    } catch (const ErroVuvavir &e) {
        throw ErroVuvavir(QStringLiteral("O cancelamento não foi feito: nenhum item foi cancelado.\n") + e.texto());
    }
    // Summed from the model before any change to it.
    const double cancelado = m_modelo->totalDe(feitos);
    // The store returns the codes it really cancelled; for example 5 asked and 3 done means 2 were
    // changed elsewhere, so the table is re-read and 2 is reported.
    if (feitos.size() < codigos.size()) {
        lerDeNovo(int(codigos.size() - feitos.size()));
    } else {
        // All done: the marked rows turn cancelled in place and the value drops by their total;
        // with nothing done it stays.
        m_modelo->cancelarMarcados();
        if (!feitos.isEmpty())
            mudarValorAtual(valorAtual() - cancelado);
    }
    // Repaints so newly cancelled rows show in red.
    grid_consumo->viewport()->update();
}

// The callback, when set, receives the value read back from the field.
void TfrmMesa_consumo::mudarValorAtual(double valor)
{
    definirValorAtual(valor);
    if (m_ctx.valorAtualMudou)
        m_ctx.valorAtualMudou(valorAtual());
}

// Given items, as a transfer returns, are used as they are; without them the store is read again.
void TfrmMesa_consumo::lerDeNovo(int mudadosEmOutra, std::optional<QList<ItemConsumo>> itens)
{
    // The grid no longer showed the table as it is: it is read again, and
    // "Valor Atual" becomes what it lists as live.
    m_modelo->substituir(itens ? std::move(*itens)
                               : m_ctx.loja.itensConsumo(m_numero));
    selecionarPrimeira();
    mudarValorAtual(m_modelo->totalVivo());
    Mensagens::mostrar(this, QStringLiteral("Atenção"),
                       QStringLiteral("%1 item(ns) já tinha(m) sido cancelado(s) ou transferido(s) em outra estação.").arg(mudadosEmOutra),
                       QMessageBox::Warning);
}

void TfrmMesa_consumo::bt_transfClick()
{
    if (m_modelo->linhas() == 0)
        return;
    if (!m_modelo->algumMarcado()) {
        Mensagens::erro(this, QStringLiteral("Favor selecionar um produto!"));
        return;
    }
    // Cleared first so a true left from an earlier dialog cannot count as this answer.
    m_ctx.valores.confirmado = false;
    {
        TfrmTransf_Mesa destino(m_ctx.valores, this);
        destino.exec();
    }
    // Reads the answer and resets it to false in one step.
    if (!std::exchange(m_ctx.valores.confirmado, false))
        return;
    // The typed text is a number before it reaches any statement.
    const int destino = textoParaInteiro(m_ctx.valores.mesa_destino);
    // Moving items to their own table is refused before the store is called.
    if (destino == m_numero) {
        Mensagens::erro(this, QStringLiteral("Mesa de destino igual a de Origem!"));
        return;
    }
    // Carries the marked live codes and the clock's time.
    const Transferencia pedido{m_numero, destino, m_modelo->marcadosVivos(), m_ctx.relogio.agora()};
    ResultadoTransferencia feito;
    try {
        feito = m_ctx.loja.transferir(pedido);
    } catch (const ErroConexao &) {
        throw; // says itself whether anything may have been done
    } catch (const ErroVuvavir &e) {
        throw ErroVuvavir(QStringLiteral("A transferência não foi feita: nenhum item foi movido.\n") + e.texto());
    }
    // Only destinations above kLimiteBotoesMapa go to colocarNoGrid, and only when the callback is
    // set.
    if (destino > kLimiteBotoesMapa && m_ctx.colocarNoGrid)
        m_ctx.colocarNoGrid(destino);
    // Fewer moved than asked: the remaining items the store returned replace the list, with no
    // second read.
    if (feito.movidos.size() < pedido.itens.size()) {
        lerDeNovo(int(pedido.itens.size() - feito.movidos.size()), std::move(feito.restantes));
    } else {
        // The moved total is taken from the model before substituir replaces it; in the other
        // order those rows would be gone.
        if (!feito.movidos.isEmpty())
            mudarValorAtual(valorAtual() - m_modelo->totalDe(feito.movidos));
        m_modelo->substituir(std::move(feito.restantes));
        selecionarPrimeira();
    }
    // Shown in both branches, including after a re-read.
    Mensagens::mostrar(this, QStringLiteral("Aviso"), QStringLiteral("Transferência feita com sucesso!"), QMessageBox::Question);
    // When the store closed the source table, the desmarca callback runs if set and the review
    // closes accepted.
    if (feito.origemEncerrada) {
        Mensagens::mostrar(this, QStringLiteral("Atenção"), QStringLiteral("Mesa sem consumo!\nA mesma será encerrada!"),
                           QMessageBox::Warning);
        if (m_ctx.desmarca)
            m_ctx.desmarca();
        accept();
    }
}

void TfrmMesa_consumo::bt_imprimeClick()
{
    // An empty grid prints nothing.
    if (m_modelo->linhas() == 0)
        return;
    ContaParcial conta{lb_mesa->text(), ed_total_vuvavir->text(), {}};
    // The bill's lines come from the store, not from the rows shown.
    const QList<ItemParcial> linhas =
        m_ctx.loja.contaParcial(m_numero);
    conta.itens.reserve(linhas.size());
    for (const ItemParcial &l : linhas)
        conta.itens.append({l.produto, l.qtde, l.total, l.codVuvavir});
    DocumentoImpresso documento = contaParcial(conta);
    // Stamped with the context's clock.
    documento.momento = m_ctx.relogio.agora();

    // The answer may come after the review has closed: it is then told over
    // the window that opened it.
    QPointer<QWidget> revisao(this);
    QPointer<QWidget> dono(parentWidget());
    // The callback's context is the opening window, or the print service itself when there is no
    // parent.
    QObject *contexto = parentWidget() ? static_cast<QObject *>(parentWidget()) : static_cast<QObject *>(&m_ctx.impressao);
    // Only failures are reported; a success shows nothing.
    m_ctx.impressao.imprimir(std::move(documento), DestinoImpressao(), contexto, [revisao, dono](const ResultadoImpressao &r) {
        if (r.ok())
            return;
        // Falls back to the opening window when the review has already closed.
        QWidget *pai = revisao ? revisao.data() : dono.data();
        // No answer from the printer gets its own text, since the bill may have printed anyway.
        const QString texto = r.estado == ResultadoImpressao::Estado::SemResposta
                                  ? QStringLiteral("A impressora não respondeu: confira se a conta parcial saiu.\n")
                                  : QStringLiteral("A conta parcial não foi impressa.\n");
        Mensagens::mostrar(pai, QStringLiteral("Atenção"), texto + r.erro, QMessageBox::Warning);
    });
}

#include "mesa_consumo.moc"
