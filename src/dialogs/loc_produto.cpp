/*
 * Product lookup dialog. The operator picks a mode in cb_loc, types in ed_loc and presses Enter.
 * localizar asks the store for matches and preencher fills grid. Enter or a double click on a row
 * then stores edit_qt's quantity and the row's code in the shared values and accepts. Esc steps
 * back from the grid to the search field and from the field closes the dialog, both handled in
 * eventFilter.
 */
#include "loc_produto.h"

#include "loja.h"

#include "conversoes.h"
#include "convencoes.h"
#include "edit_numerico.h"
#include "erros.h"
#include "fontes.h"
#include "guarda.h"
#include "teclado.h"
#include "valores_compartilhados.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>

namespace {

constexpr QSize kTamanho{840, 760};

// Letters typed into the field become capitals, the cursor staying where it
// was (also when typing in the middle of the text).
void manterMaiusculas(QLineEdit *campo)
{
    // textEdited is emitted for user edits only, not by setText, so the setText below does not run
    // this again.
    QObject::connect(campo, &QLineEdit::textEdited, campo, [campo](const QString &texto) {
        const QString maiusculo = texto.toUpper();
        // Leaving unchanged text alone keeps the cursor where the user put it.
        if (maiusculo == texto)
            return;
        // Upper-casing may lengthen a text ("ß" -> "SS"): measure the part
        // before the cursor after the change.
        const qsizetype posicao = texto.left(campo->cursorPosition()).toUpper().size();
        // setText moves the cursor to the end, so the position is restored after it.
        campo->setText(maiusculo);
        campo->setCursorPosition(int(posicao));
    });
}

QLabel *rotulo(QWidget *pai, const QString &texto, const QRect &g)
{
    auto *l = new QLabel(texto, pai);
    l->setGeometry(g);
    l->setFont(fonteTela(18, true));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

TfrmLoc_produto::TfrmLoc_produto(Loja &loja, ValoresCompartilhados &valores, QWidget *parent)
    : DialogoToque(kTitulo, kTitulo, kTamanho, parent), m_loja(loja), m_valores(valores)
{
    setObjectName(QStringLiteral("frmLoc_produto"));
    // Esc is the search field's and the list's own key (see eventFilter).
    setEscFecha(false);
    acrescentarEstilo(QStringLiteral(
        "QLabel { color: white; }"
        "QLineEdit { background: white; color: #102030; border: 2px solid #7a9cb8; border-radius: 4px; padding: 0 6px; }"
        "QLineEdit:focus { border-color: #fec778; }"
        "QComboBox { background: white; color: #102030; border: 2px solid #7a9cb8; border-radius: 4px; padding: 0 8px; }"
        "QComboBox:focus { border-color: #fec778; }"
        "QComboBox::drop-down { width: 36px; }"
        "QComboBox QAbstractItemView { font-size: 20px; }"
        "QComboBox QAbstractItemView::item { min-height: 46px; }"
        "QTableWidget { background: white; color: #102030; gridline-color: #b8c4ce;"
        "  selection-background-color: #136f96; selection-color: white; }"
        "QHeaderView::section { background: #25282b; color: white; border: 1px solid #50555a; padding: 0 4px;"
        "  font-weight: bold; }"
        "QScrollBar:vertical { width: 28px; }"));
    btn_voltar = botaoTitulo();
    QWidget *area = conteudo();

    rotulo(area, QStringLiteral("Localizar:"), QRect(8, 10, 104, 48));

    cb_loc = new QComboBox(area);
    cb_loc->setObjectName(QStringLiteral("cb_loc"));
    cb_loc->setView(new QListView(cb_loc)); // lets the style sheet size the items for fingers
    cb_loc->addItems({QStringLiteral("Nome"), QStringLiteral("Código"), QStringLiteral("Cód.Barras")});
    // localizar passes cb_loc's index straight to buscarProdutos, so the order of these items is
    // the order of the store's modes.
    cb_loc->setCurrentIndex(ProdutosStore::ModoNome);
    cb_loc->setGeometry(118, 10, 170, 48);
    cb_loc->setFont(fonteTela(20));
    // Never the focus: typed keys would pick a mode by its initial. Back to
    // the search field once a mode is chosen; choosing never searches.
    cb_loc->setFocusPolicy(Qt::NoFocus);
    connect(cb_loc, &QComboBox::activated, this, [this] { ed_loc->setFocus(); });

    ed_loc = new QLineEdit(area);
    ed_loc->setObjectName(QStringLiteral("ed_loc"));
    ed_loc->setGeometry(298, 10, 360, 48);
    ed_loc->setFont(fonteTela(22, true));
    manterMaiusculas(ed_loc);
    // Enter and Esc in the field are handled in eventFilter.
    ed_loc->installEventFilter(this);

    rotulo(area, QStringLiteral("Qt:"), QRect(664, 10, 40, 48));

    edit_qt = new QLineEdit(QStringLiteral("1"), area);
    edit_qt->setObjectName(QStringLiteral("edit_qt"));
    edit_qt->setGeometry(710, 10, 122, 48);
    edit_qt->setFont(fonteTela(22, true));
    edit_qt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit_qt->setValidator(new ValidadorNumero(edit_qt));

    // Built before the keyboard and the tab order below, which refer to grid.
    montarGrid();

    teclado = new TecladoToque(TecladoToque::Layout::Completo, area);
    teclado->setGeometry(4, 356, kTamanho.width() - 8, 342);

    setTabOrder(ed_loc, edit_qt);
    setTabOrder(edit_qt, grid);
    ed_loc->setFocus();
}

void TfrmLoc_produto::montarGrid()
{
    grid = new QTableWidget(0, 5, conteudo());
    grid->setObjectName(QStringLiteral("grid"));
    grid->setGeometry(14, 68, 812, 280);
    grid->setFont(fonteTela(15));
    grid->setHorizontalHeaderLabels(
        {QStringLiteral("Código"), QStringLiteral("Cód.Barra"), QStringLiteral("Produto"), QStringLiteral("Unidade"), QStringLiteral("Preço")});
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setShowGrid(true);
    grid->setWordWrap(false);
    grid->setTabKeyNavigation(false);
    grid->setSortingEnabled(false);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(30);
    QHeaderView *cabecalho = grid->horizontalHeader();
    cabecalho->setFixedHeight(32);
    cabecalho->setSectionResizeMode(QHeaderView::Fixed);
    cabecalho->setHighlightSections(false);
    cabecalho->setSectionsClickable(false);
    // The widths add up to 782 of the grid's 812 px, leaving 30 px for the always-on 28-px scroll
    // bar.
    const int larguras[] = {90, 150, 378, 91, 73};
    for (int c = 0; c < 5; ++c)
        grid->setColumnWidth(c, larguras[c]);
    cabecalho->setDefaultAlignment(Qt::AlignCenter);
    grid->installEventFilter(this);
    // A double click chooses like Enter does in eventFilter, through guardar.
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { guardar(this, [this] { escolher(); }); });
}

// Out-of-range indices, -1 included, leave the current mode as it is.
void TfrmLoc_produto::definirModo(int indice)
{
    if (indice >= 0 && indice < cb_loc->count())
        cb_loc->setCurrentIndex(indice);
}

void TfrmLoc_produto::preencher(const QList<Produto> &produtos)
{
    // One row count change and no repaint or resize per row: a name search
    // on a large catalogue brings thousands of rows. Rows of an earlier
    // search keep their items and only change text.
    const QLocale locale;
    grid->setUpdatesEnabled(false);
    grid->clearSelection();
    // setRowCount drops rows past the new count together with their items, and new rows start with
    // no items, so the loop below either reuses or creates each cell.
    grid->setRowCount(int(produtos.size()));
    for (int r = 0; r < produtos.size(); ++r) {
        const Produto &p = produtos[r];
        const QString textos[] = {p.codigo, p.codbarra, p.produto, p.unidade, locale.toString(p.precovenda, 'f', 2)};
        for (int c = 0; c < 5; ++c) {
            if (QTableWidgetItem *item = grid->item(r, c)) {
                item->setText(textos[c]);
                continue;
            }
            auto *item = new QTableWidgetItem(textos[c]);
            // Alignment is set only when the item is made. A reused price cell was made in this
            // same column, so it already has it.
            if (c == ColPreco)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->setItem(r, c, item);
        }
    }
    grid->setUpdatesEnabled(true);
}

void TfrmLoc_produto::focarLista()
{
    grid->setFocus();
    // With SelectRows and SingleSelection, making the cell current also selects row 0, so Enter
    // right after a search chooses the first product.
    grid->setCurrentCell(0, ColCodigo);
    grid->scrollToTop();
}

void TfrmLoc_produto::localizar()
{
    // An empty search does nothing: the grid keeps its rows.
    if (ed_loc->text().isEmpty())
        return;
    const QList<Produto> produtos = m_loja.buscarProdutos(cb_loc->currentIndex(), ed_loc->text());
    preencher(produtos);
    // With no match the grid is emptied and the operator types again. Otherwise the first row is
    // ready for Enter.
    if (produtos.isEmpty())
        ed_loc->setFocus();
    else
        focarLista();
}

void TfrmLoc_produto::escolher()
{
    const QModelIndexList linhas = grid->selectionModel()->selectedRows();
    // With no row selected nothing is chosen and the dialog stays open.
    if (linhas.isEmpty())
        return;
    const QTableWidgetItem *codigo = grid->item(linhas.first().row(), ColCodigo);
    if (!codigo)
        return;
    // Both values are written before accept, so the caller can read them after the dialog closes.
    m_valores.qtde_escolhida = textoParaReal(edit_qt->text());
    m_valores.produto_escolhido = codigo->text();
    accept();
}

bool TfrmLoc_produto::eventFilter(QObject *alvo, QEvent *evento)
{
    // Only key presses on the search field and the grid are handled here.
    if (evento->type() != QEvent::KeyPress || (alvo != ed_loc && alvo != grid))
        return DialogoToque::eventFilter(alvo, evento);
    const int tecla = static_cast<QKeyEvent *>(evento)->key();
    const bool enter = ehTeclaEnter(evento);
    if (alvo == ed_loc) {
        // The search field closes the dialog on Esc, because setEscFecha(false) took that key from
        // the dialog.
        if (tecla == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (enter) {
            guardar(this, [this] { localizar(); });
            return true;
        }
    } else {
        // Esc in the grid only goes back to the search field, keeping the results.
        if (tecla == Qt::Key_Escape) {
            ed_loc->setFocus();
            return true;
        }
        if (enter) {
            guardar(this, [this] { escolher(); });
            return true;
        }
    }
    // Other keys pass on, so typing and arrow keys still reach the widgets.
    return DialogoToque::eventFilter(alvo, evento);
}

void TfrmLoc_produto::showEvent(QShowEvent *evento)
{
    DialogoToque::showEvent(evento);
    // Rows left from an earlier search bring the focus back to the list.
    if (grid->rowCount() > 0)
        focarLista();
    else
        ed_loc->setFocus();
}
