#pragma once

#include "consumo_store.h"
#include "relogio.h"

#include "dialogo_toque.h"

#include <QList>
#include <functional>
#include <optional>

class BotaoGlow;
class Loja;
class EditNumerico;
class ModeloConsumo;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class ServicoImpressao;
struct ValoresCompartilhados;

// What the consumption review needs of the window that opens it.
struct ContextoConsumo
{
    Loja &loja; // the store: items, open numbers, supervisors
    ValoresCompartilhados &valores;
    ServicoImpressao &impressao;
    Relogio relogio;
    // The selected table as the service panel shows it.
    QString mesa; // "007"
    QString data;
    QString hora;
    double valorAtual = 0; // running total of its live items
    // "Place even if listed" in the map's overflow grid: told the destination
    // of a transfer numbered above 116.
    std::function<void(int numero)> colocarNoGrid;
    // Clears the window's selection: the source table was closed.
    std::function<void()> desmarca;
    // "Valor Atual" changed (a cancellation or a transfer): the panel's total
    // can follow.
    std::function<void(double valor)> valorAtualMudou;
};

// The consumption review ("Consumo da Mesa"): the selected table's items,
// cancelled ones in red; marks; cancelling the marked items under the
// supervisor password; moving them to another table or order pad; the
// partial bill on the default printer.
class TfrmMesa_consumo : public DialogoToque
{
    Q_OBJECT

public:
    static inline const QString kTitulo = QStringLiteral("Consumo da Mesa");
    // Numbers above this have no map button: a transfer's destination goes
    // into the overflow grid.
    static constexpr int kLimiteBotoesMapa = 116;

    // Opens the review of contexto.mesa over dono: the label's text is
    // converted to the number before anything else (a label that holds no
    // number throws the conversion error), the items are read, and the
    // dialog is shown modally. Returns the dialog's result.
    static int executar(const ContextoConsumo &contexto, QWidget *dono);

    TfrmMesa_consumo(const ContextoConsumo &contexto, int numero, QList<ItemConsumo> itens, QWidget *parent = nullptr);
    ~TfrmMesa_consumo() override;

    int numero() const { return m_numero; }
    ModeloConsumo *modelo() const { return m_modelo; }
    double valorAtual() const;

    void bt_marcarClick();
    void bt_desmarcarClick();
    void bt_cancelClick();
    void bt_transfClick();
    void bt_imprimeClick();
    void bt_sairClick() { reject(); }

    QPushButton *AdvMetroButton3 = nullptr; // close button of the title strip
    QLabel *lb_mesa = nullptr;
    QLabel *lb_data = nullptr;
    QLabel *lb_hora = nullptr;
    EditNumerico *ed_total_vuvavir = nullptr;
    QTableView *grid_consumo = nullptr;
    BotaoGlow *bt_marcar = nullptr;
    BotaoGlow *bt_desmarcar = nullptr;
    BotaoGlow *bt_cancel = nullptr;
    BotaoGlow *bt_transf = nullptr;
    BotaoGlow *bt_imprime = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *MarcarTodos1 = nullptr;
    QAction *DesmarcarTodos1 = nullptr;
    QAction *CancelarItem1 = nullptr;
    QAction *ransferirparamesa1 = nullptr;
    QAction *Sair1 = nullptr;

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;
    void showEvent(QShowEvent *evento) override; // FormShow
    void resizeEvent(QResizeEvent *evento) override;
    void contextMenuEvent(QContextMenuEvent *evento) override;

private:
    void montarCabecalho();
    void montarGrid();
    void montarBotoes();
    void montarMenu();
    void selecionarPrimeira();
    void definirValorAtual(double valor);
    // "Valor Atual" changed by an action: the window's panel follows.
    void mudarValorAtual(double valor);
    // Some of the marked items had been cancelled or moved at another
    // station: the grid shows the table as it is now (itens, or read again)
    // and the operator is told how many.
    void lerDeNovo(int mudadosEmOutra, std::optional<QList<ItemConsumo>> itens = std::nullopt);

    ContextoConsumo m_ctx;
    int m_numero;
    ModeloConsumo *m_modelo = nullptr;
};
