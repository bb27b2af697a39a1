#pragma once

#include "produtos_store.h"

#include "dialogo_toque.h"

#include <QList>

class Loja;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TecladoToque;
struct ValoresCompartilhados;

// Product lookup: search by name start, code or barcode, pick a product and
// a quantity. A pick sets valores.produto_escolhido (the product's code) and
// valores.qtde_escolhida and closes accepted; every other way out leaves
// both as they were.
class TfrmLoc_produto : public DialogoToque
{
    Q_OBJECT

public:
    TfrmLoc_produto(Loja &loja, ValoresCompartilhados &valores, QWidget *parent = nullptr);

    static inline const QString kTitulo = QStringLiteral("Localização de Produtos");
    enum Coluna { ColCodigo, ColCodBarra, ColProduto, ColUnidade, ColPreco };

    // The search mode: ProdutosStore::ModoNome, ModoCodigo or ModoCodBarra;
    // another value is ignored.
    void definirModo(int indice);
    // Shows these products in the list (the caller's own search).
    void preencher(const QList<Produto> &produtos);

    // Enter in the search field: searches by the chosen mode.
    void localizar();
    // Enter or double click in the list: picks the selected product.
    void escolher();

    QPushButton *btn_voltar = nullptr;
    QComboBox *cb_loc = nullptr;
    QLineEdit *ed_loc = nullptr;
    QLineEdit *edit_qt = nullptr;
    QTableWidget *grid = nullptr;
    TecladoToque *teclado = nullptr;

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;
    void showEvent(QShowEvent *evento) override;

private:
    void montarGrid();
    void focarLista();

    Loja &m_loja;
    ValoresCompartilhados &m_valores;
};
