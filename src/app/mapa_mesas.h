#pragma once

#include <QList>
#include <QPixmap>

class BotaoGlow;
class QLabel;
class QTableWidget;
class QWidget;

// The table map of the main window: 60 table buttons in three rows of
// twenty, the two pin pictures and the hidden overflow grid that lists open
// numbers above 116. Knows nothing of the database: the window feeds it the
// open numbers.
class MapaMesas
{
public:
    static constexpr int kBotoes = 60;
    static constexpr int kLimiteBotoes = 116; // above this, numbers go to the grid
    static constexpr int kLinhasGrid = 10;
    static constexpr int kColunasUsadas = 13;

    explicit MapaMesas(QWidget *janela);

    const QList<BotaoGlow *> &botoes() const { return m_botoes; }
    BotaoGlow *botao(int tag) const;
    QTableWidget *grid() const { return m_grid; }
    const QPixmap &imgVerde() const { return m_verde; }
    const QPixmap &imgVerm() const { return m_vermelho; }

    // Shows the buttons 1 to n; a button is never hidden again.
    void mostrarAte(int n);
    void resetarGrid();
    // Marks an open number: the red pin on its button, or (numbers above
    // 116) the overflow grid as colocarNoGrid does.
    void marcar(int numero);
    // The overflow grid's two rules, row by row over the used cells.
    // "Place once": stops at the first empty cell or at a cell that holds
    // the number already, and writes the number there (an order pad chosen
    // again is not listed twice).
    void colocarNoGridUmaVez(int numero);
    // "Place even if listed": writes into the first empty cell (a transfer's
    // destination; the next refresh lists every number once again).
    void colocarNoGrid(int numero);
    // The numbers listed in the grid, in cell order.
    QList<int> numerosNoGrid() const;
    void pintarTodosLivres();
    // Repaints everything from the numbers open now.
    void repintar(const QList<int> &abertos);

private:
    void escreverGrid(const QList<int> &celulas);
    void escreverCelula(qsizetype indice, int numero);

    QList<BotaoGlow *> m_botoes;
    // The 130 used cells of the grid, row by row (0: empty). The hidden
    // widget is rewritten only when they change, which keeps the ten-second
    // refresh cheap.
    QList<int> m_celulas;
    QTableWidget *m_grid;
    QPixmap m_verde;
    QPixmap m_vermelho;
};
