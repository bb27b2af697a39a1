#pragma once

#include "consumo_store.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QLocale>

// The rows of the consumption review: one per item, each with its mark.
// Column 8 ("cancelado") is the review's own record of which items are
// cancelled; the text of a cancelled row is drawn in pure red.
class ModeloConsumo : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Coluna {
        ColCodLancamento, // hidden: the item's key
        ColX,             // the mark
        ColCodigo,
        ColProduto,
        ColQuantidade,
        ColPreco,
        ColTotal,
        ColObservacao,
        ColCancelado, // hidden: 0 live, 1 cancelled
        NumColunas
    };
    static inline const QColor kVermelho{255, 0, 0};

    explicit ModeloConsumo(QObject *parent = nullptr);

    // The rows of a new listing, every one unmarked.
    void substituir(QList<ItemConsumo> itens);
    const ItemConsumo &item(int linha) const { return m_itens.at(linha); }
    int linhas() const { return int(m_itens.size()); }

    bool marcado(int linha) const { return m_marcas.at(linha); }
    void setMarcado(int linha, bool marcado);
    void alternar(int linha) { setMarcado(linha, !marcado(linha)); }
    void marcarTodos(bool marcado); // cancelled rows too
    bool algumMarcado() const;      // a ticked cancelled row counts

    // The marked rows that are still live: what a cancellation or a
    // transfer acts on.
    QList<qint64> marcadosVivos() const;
    // Sum of the totals of these items, of the live rows (what the review
    // counts in "Valor Atual").
    double totalDe(const QList<qint64> &codigos) const;
    double totalVivo() const;
    // After a cancellation was recorded: the marked live rows become
    // cancelled and every mark is cleared.
    void cancelarMarcados();

    int rowCount(const QModelIndex &pai = {}) const override;
    int columnCount(const QModelIndex &pai = {}) const override;
    QVariant data(const QModelIndex &indice, int papel = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &indice, const QVariant &valor, int papel = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &indice) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel = Qt::DisplayRole) const override;

private:
    QString texto(int linha, int coluna) const;
    void avisarLinhas(int primeira, int ultima);

    QList<ItemConsumo> m_itens;
    QList<bool> m_marcas;
    QLocale m_locale;
};
