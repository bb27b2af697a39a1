#pragma once

#include <QObject>
#include <memory>

class PedidosPendentes;
class QPushButton;
class QWidget;
class ReenvioPedidos;
class ServicoImpressao;

// The main window's part of the outbox: keeps the station's outbox and its
// retries, and a button on the window that stands out while tickets wait
// ("2 pedidos não impressos"), hidden when none; tapping it lists them.
class AvisoPendentes : public QObject
{
    Q_OBJECT

public:
    // pasta: the outbox folder (PedidosPendentes::pastaPadrao()).
    AvisoPendentes(ServicoImpressao &servico, const QString &pasta, QWidget *janela);
    ~AvisoPendentes() override;

    ReenvioPedidos &reenvio() { return *m_reenvio; }
    QPushButton *botao() const { return m_botao; }

    static QString textoDoBotao(int quantidade);
    void abrirLista();

private:
    void mostrar(int quantidade);

    QWidget *m_janela;
    std::unique_ptr<PedidosPendentes> m_pendentes;
    ReenvioPedidos *m_reenvio = nullptr;
    QPushButton *m_botao = nullptr;
};
