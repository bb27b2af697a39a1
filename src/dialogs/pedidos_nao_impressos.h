#pragma once

#include "dialogo_toque.h"

class QPushButton;
class QTableWidget;
class ReenvioPedidos;

// The kitchen tickets that did not print, as the waiter sees them: table,
// product, quantity, time, printer and the reason. "Reimprimir" sends the
// chosen ticket at once; "Descartar" removes it after a confirmation.
// The list follows the outbox by itself (a ticket that prints on a retry
// leaves it).
class TfrmPedidosNaoImpressos : public DialogoToque
{
    Q_OBJECT

public:
    static inline const QString kTitulo = QStringLiteral("Pedidos não impressos");

    explicit TfrmPedidosNaoImpressos(ReenvioPedidos &reenvio, QWidget *parent = nullptr);

    QTableWidget *grade = nullptr;
    QPushButton *bt_reimprimir = nullptr;
    QPushButton *bt_descartar = nullptr;

    void carregar();
    void bt_reimprimirClick();
    void bt_descartarClick();

private:
    int linhaSelecionada() const;
    QString idSelecionado() const;
    void habilitar();

    ReenvioPedidos &m_reenvio;
};
