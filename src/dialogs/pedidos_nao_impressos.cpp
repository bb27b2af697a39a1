/*
 * Lists the pending kitchen tickets of ReenvioPedidos in a read-only table with single-row
 * selection and offers reprinting or discarding the selected one. Each ticket's id is kept in the
 * UserRole of its Mesa cell, and the buttons' state and both actions read the selection through
 * idSelecionado. carregar rebuilds every row from listar() whenever the outbox emits listaMudou
 * and after each action, selecting again the ticket that was selected before by its id.
 */
#include "pedidos_nao_impressos.h"

#include "fontes.h"
#include "mensagens.h"
#include "reenvio_pedidos.h"
#include "ticket_cozinha.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

namespace {

constexpr QSize kTamanho{980, 520};
// Colunas is the count of columns and sizes the arrays below.
enum Coluna { Mesa, Produto, Qtde, Hora, Impressora, Motivo, Colunas };

} // namespace

TfrmPedidosNaoImpressos::TfrmPedidosNaoImpressos(ReenvioPedidos &reenvio, QWidget *parent)
    : DialogoToque(kTitulo, kTitulo, kTamanho, parent), m_reenvio(reenvio)
{
    setObjectName(QStringLiteral("frmPedidosNaoImpressos"));
    acrescentarEstilo(QStringLiteral(
        "QTableWidget#grade { background: white; color: #102030; gridline-color: #c8d2dc; font-size: 16px; }"
        "QTableWidget#grade::item:selected { background: #fec778; color: #102030; }"
        "QHeaderView::section { background: #25282b; color: white; padding: 6px; border: none; font-weight: bold; }"
        "QPushButton#bt_reimprimir, QPushButton#bt_descartar { color: white; border-radius: 6px; font-weight: bold; }"
        "QPushButton#bt_reimprimir { background: #1b8a3a; }"
        "QPushButton#bt_descartar { background: #b3261e; }"
        "QPushButton:disabled { background: #7a8088; color: #d0d4d8; }"));
    QWidget *area = conteudo();

    grade = new QTableWidget(0, Colunas, area);
    grade->setObjectName(QStringLiteral("grade"));
    grade->setGeometry(10, 10, 960, 360);
    grade->setHorizontalHeaderLabels({QStringLiteral("Mesa"), QStringLiteral("Produto"), QStringLiteral("Qtde"),
                                      QStringLiteral("Hora"), QStringLiteral("Impressora"), QStringLiteral("Motivo")});
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->verticalHeader()->hide();
    grade->verticalHeader()->setDefaultSectionSize(40);
    grade->setWordWrap(false);
    // The loop stops before Motivo, so its 0 is never applied: the last section stretches to fill
    // the width instead.
    const int larguras[Colunas] = {60, 220, 60, 90, 270, 0};
    for (int c = 0; c < Motivo; ++c)
        grade->setColumnWidth(c, larguras[c]);
    grade->horizontalHeader()->setStretchLastSection(true);

    bt_reimprimir = new QPushButton(QStringLiteral("Reimprimir"), area);
    bt_reimprimir->setObjectName(QStringLiteral("bt_reimprimir"));
    bt_reimprimir->setGeometry(560, 384, 200, 64);
    bt_reimprimir->setFont(fonteTela(18, true));
    bt_descartar = new QPushButton(QStringLiteral("Descartar"), area);
    bt_descartar->setObjectName(QStringLiteral("bt_descartar"));
    bt_descartar->setGeometry(770, 384, 200, 64);
    bt_descartar->setFont(fonteTela(18, true));

    connect(bt_reimprimir, &QPushButton::clicked, this, &TfrmPedidosNaoImpressos::bt_reimprimirClick);
    connect(bt_descartar, &QPushButton::clicked, this, &TfrmPedidosNaoImpressos::bt_descartarClick);
    connect(grade, &QTableWidget::itemSelectionChanged, this, &TfrmPedidosNaoImpressos::habilitar);
    connect(&m_reenvio, &ReenvioPedidos::listaMudou, this, &TfrmPedidosNaoImpressos::carregar);
    carregar();
}

void TfrmPedidosNaoImpressos::carregar()
{
    // The id is read before the rows are replaced, since the items that hold it are about to be
    // rebuilt.
    const QString antes = idSelecionado();
    const QList<PedidoPendente> lista = m_reenvio.listar();
    grade->setRowCount(static_cast<int>(lista.size()));
    // The first row is chosen unless the earlier ticket is found again; with an empty list nothing
    // is selected and the buttons end disabled.
    int manter = lista.isEmpty() ? -1 : 0;
    for (int i = 0; i < lista.size(); ++i) {
        const PedidoPendente &p = lista.at(i);
        const QString textos[Colunas] = {
            p.mesa,
            p.produto,
            textoDaQuantidade(p.qtde),
            p.momento.toString(QStringLiteral("HH:mm:ss")),
            p.descricaoImpressora.isEmpty() ? p.impressora : p.descricaoImpressora,
            p.motivo,
        };
        for (int c = 0; c < Colunas; ++c) {
            auto *item = new QTableWidgetItem(textos[c]);
            // Word wrap is off and the columns are narrow, so the tooltip shows the whole text.
            item->setToolTip(textos[c]);
            if (c == Mesa || c == Qtde || c == Hora)
                item->setTextAlignment(Qt::AlignCenter);
            grade->setItem(i, c, item);
        }
        // The ticket's id rides on the Mesa cell; idSelecionado reads it from there.
        grade->item(i, Mesa)->setData(Qt::UserRole, p.id);
        if (p.id == antes)
            manter = i;
    }
    if (manter >= 0)
        grade->selectRow(manter);
    habilitar();
}

int TfrmPedidosNaoImpressos::linhaSelecionada() const
{
    const QList<QTableWidgetItem *> itens = grade->selectedItems();
    // With SelectRows and SingleSelection every selected item is on one row, so the first item
    // gives it; -1 means no selection.
    return itens.isEmpty() ? -1 : itens.constFirst()->row();
}

QString TfrmPedidosNaoImpressos::idSelecionado() const
{
    // With no selection item(-1, Mesa) gives null and the id is empty.
    const QTableWidgetItem *m = grade->item(linhaSelecionada(), Mesa);
    return m ? m->data(Qt::UserRole).toString() : QString();
}

void TfrmPedidosNaoImpressos::habilitar()
{
    // Both buttons follow whether a ticket is selected.
    const bool algum = !idSelecionado().isEmpty();
    bt_reimprimir->setEnabled(algum);
    bt_descartar->setEnabled(algum);
}

void TfrmPedidosNaoImpressos::bt_reimprimirClick()
{
    const QString id = idSelecionado();
    if (!id.isEmpty())
        m_reenvio.reimprimir(id); // gone: printed meanwhile; the list follows
    // The list is rebuilt after the attempt, whatever its outcome.
    carregar();
}

void TfrmPedidosNaoImpressos::bt_descartarClick()
{
    const QString id = idSelecionado();
    if (id.isEmpty())
        return;
    // The row's texts are read before the confirmation so the question names the ticket: table,
    // quantity and product.
    const int linha = linhaSelecionada();
    const QString texto = QStringLiteral("Descartar o pedido da mesa %1 (%2 %3)? Ele não será impresso.")
                              .arg(grade->item(linha, Mesa)->text(), grade->item(linha, Qtde)->text(),
                                   grade->item(linha, Produto)->text());
    // Declining leaves the list as it is.
    if (!Mensagens::confirmar(this, QStringLiteral("Atenção"), texto))
        return;
    // descartar returning false means the ticket was not removed; the operator is told, and the
    // list is rebuilt either way.
    if (!m_reenvio.descartar(id))
        Mensagens::mostrar(this, QStringLiteral("Aviso"),
                           QStringLiteral("O pedido não foi descartado: ele está sendo impresso agora ou já saiu."),
                           QMessageBox::Information);
    carregar();
}
