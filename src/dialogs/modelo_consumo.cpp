/*
 * Keeps the review's items and a parallel list of marks, one bool per row, and presents them as a
 * Qt table model: column X carries the mark as a check state, the other columns format the item's
 * fields, and cancelled rows are painted red. substituir replaces both lists together so their
 * sizes stay equal. The mark and cancel operations change only the marks or the cancelado flag and
 * emit dataChanged for the cells touched, so views refresh without a reset. marcadosVivos and
 * totalDe let the dialog act on the marked live items by their codes.
 */
#include "modelo_consumo.h"

#include <QBrush>

ModeloConsumo::ModeloConsumo(QObject *parent) : QAbstractTableModel(parent) {}

void ModeloConsumo::substituir(QList<ItemConsumo> itens)
{
    // The reset makes attached views drop every index; the marks are rebuilt at the new size, all
    // false, so m_marcas stays index-aligned with m_itens.
    beginResetModel();
    m_itens = std::move(itens);
    m_marcas = QList<bool>(m_itens.size(), false);
    endResetModel();
}

void ModeloConsumo::avisarLinhas(int primeira, int ultima)
{
    // On an empty model ultima is -1, and the guard skips a signal that would carry invalid
    // indexes.
    if (primeira <= ultima)
        Q_EMIT dataChanged(index(primeira, 0), index(ultima, NumColunas - 1));
}

void ModeloConsumo::setMarcado(int linha, bool marcado)
{
    // Rows out of range are ignored, and setting the value a row already has emits nothing, so a
    // repeated tick signals once.
    if (linha < 0 || linha >= linhas() || m_marcas[linha] == marcado)
        return;
    m_marcas[linha] = marcado;
    Q_EMIT dataChanged(index(linha, ColX), index(linha, ColX), {Qt::CheckStateRole});
}

void ModeloConsumo::marcarTodos(bool marcado)
{
    // fill keeps the list's size; with no items the range would run from 0 to -1, hence the check
    // before emitting.
    m_marcas.fill(marcado);
    if (!m_itens.isEmpty())
        Q_EMIT dataChanged(index(0, ColX), index(linhas() - 1, ColX), {Qt::CheckStateRole});
}

bool ModeloConsumo::algumMarcado() const { return m_marcas.contains(true); }

QList<qint64> ModeloConsumo::marcadosVivos() const
{
    QList<qint64> codigos;
    for (int r = 0; r < linhas(); ++r) {
        // Both conditions are needed: with rows 1 and 3 marked and row 3 already cancelled, only
        // row 1's code is returned.
        if (m_marcas[r] && m_itens[r].cancelado == 0)
            codigos.append(m_itens[r].codigo);
    }
    return codigos;
}

double ModeloConsumo::totalDe(const QList<qint64> &codigos) const
{
    double total = 0;
    // Example: codes {10, 12}, item 10 live with total 5.50, item 12 cancelled with total 3.00:
    // the result is 5.50.
    for (const ItemConsumo &i : m_itens) {
        if (i.cancelado == 0 && codigos.contains(i.codigo))
            total += i.total;
    }
    return total;
}

double ModeloConsumo::totalVivo() const
{
    double total = 0;
    for (const ItemConsumo &i : m_itens) {
        if (i.cancelado == 0)
            total += i.total;
    }
    return total;
}

void ModeloConsumo::cancelarMarcados()
{
    for (int r = 0; r < linhas(); ++r) {
        if (m_marcas[r] && m_itens[r].cancelado == 0)
            m_itens[r].cancelado = 1;
        // Every mark is cleared, also on rows that were already cancelled, so the whole table is
        // announced: colour and check may both change on any row.
        m_marcas[r] = false;
    }
    avisarLinhas(0, linhas() - 1);
}

// A flat table: no index has children.
int ModeloConsumo::rowCount(const QModelIndex &pai) const { return pai.isValid() ? 0 : linhas(); }

int ModeloConsumo::columnCount(const QModelIndex &pai) const { return pai.isValid() ? 0 : NumColunas; }

QString ModeloConsumo::texto(int linha, int coluna) const
{
    const ItemConsumo &i = m_itens.at(linha);
    switch (coluna) {
    case ColCodLancamento:
        return QString::number(i.codigo);
    case ColCodigo:
        return i.codProduto;
    case ColProduto:
        return i.produto;
    case ColQuantidade: // ###,###,##0.000
        // m_locale is a default QLocale, so the separators follow the default locale, with three
        // decimals for quantity and price and two for the total.
        return m_locale.toString(i.qtde, 'f', 3);
    case ColPreco: // ###,###,##0.000
        return m_locale.toString(i.unitario, 'f', 3);
    case ColTotal: // ###,###,##0.00
        return m_locale.toString(i.total, 'f', 2);
    case ColObservacao:
        return i.complemento;
    case ColCancelado:
        return QString::number(i.cancelado);
    default:
        return QString();
    }
}

QVariant ModeloConsumo::data(const QModelIndex &indice, int papel) const
{
    if (!indice.isValid() || indice.row() >= linhas())
        return {};
    const int r = indice.row();
    const int c = indice.column();
    switch (papel) {
    case Qt::DisplayRole:
        // Column X shows no text, only its check box.
        return c == ColX ? QVariant() : QVariant(texto(r, c));
    case Qt::CheckStateRole:
        return c == ColX ? QVariant(m_marcas[r] ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::ForegroundRole:
        // The red applies to every column of a cancelled row, including the hidden ones.
        return m_itens[r].cancelado == 1 ? QVariant(QBrush(kVermelho)) : QVariant();
    case Qt::TextAlignmentRole:
        if (c == ColQuantidade || c == ColPreco || c == ColTotal)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::UserRole: // the number behind a formatted cell
        switch (c) {
        case ColCodLancamento:
            return m_itens[r].codigo;
        case ColQuantidade:
            return m_itens[r].qtde;
        case ColPreco:
            return m_itens[r].unitario;
        case ColTotal:
            return m_itens[r].total;
        case ColCancelado:
            return m_itens[r].cancelado;
        default:
            return {};
        }
    default:
        return {};
    }
}

bool ModeloConsumo::setData(const QModelIndex &indice, const QVariant &valor, int papel)
{
    // Only the check state of column X can be set; anything else is refused with false.
    if (!indice.isValid() || indice.column() != ColX || papel != Qt::CheckStateRole)
        return false;
    // Only Qt::Checked marks the row; a partially checked value counts as unmarked.
    setMarcado(indice.row(), valor.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags ModeloConsumo::flags(const QModelIndex &indice) const
{
    if (!indice.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // No cell gets ItemIsEditable, so the text columns cannot be edited from the view.
    if (indice.column() == ColX)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ModeloConsumo::headerData(int secao, Qt::Orientation orientacao, int papel) const
{
    if (orientacao != Qt::Horizontal)
        return {};
    if (papel == Qt::TextAlignmentRole)
        return QVariant(secao == ColObservacao ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    if (papel != Qt::DisplayRole)
        return {};
    static const QStringList titulos = {QStringLiteral("cod_lancamento"), QStringLiteral("X"),        QStringLiteral("Código"),
                                        QStringLiteral("Produto"),        QStringLiteral("Quantidade"), QStringLiteral("Preço"),
                                        QStringLiteral("Total"),          QStringLiteral("Observação"), QStringLiteral("cancelado")};
    // The titles follow the order of the Coluna enum; value() gives an empty string for a section
    // outside the list.
    return titulos.value(secao);
}
