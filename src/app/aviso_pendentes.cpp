#include "aviso_pendentes.h"

#include "fontes.h"
#include "guarda.h"
#include "pedidos_nao_impressos.h"
#include "pedidos_pendentes.h"
#include "reenvio_pedidos.h"

#include <QPushButton>
#include <QWidget>

AvisoPendentes::AvisoPendentes(ServicoImpressao &servico, const QString &pasta, QWidget *janela)
    : QObject(janela), m_janela(janela), m_pendentes(std::make_unique<PedidosPendentes>(pasta))
{
    m_reenvio = new ReenvioPedidos(*m_pendentes, servico, this);

    // Below the entry line, where the waiter looks after "Gravar".
    m_botao = new QPushButton(janela);
    m_botao->setObjectName(QStringLiteral("bt_pendentes"));
    m_botao->setGeometry(1, 848, 504, 42);
    m_botao->setFont(fonteTela(18, true));
    m_botao->setFocusPolicy(Qt::NoFocus);
    m_botao->setStyleSheet(QStringLiteral(
        "QPushButton#bt_pendentes { color: white; background: #c62828; border: 2px solid #ffcc80; border-radius: 6px; }"
        "QPushButton#bt_pendentes:pressed { background: #8e1c1c; }"));
    m_botao->hide();

    connect(m_reenvio, &ReenvioPedidos::mudou, this, &AvisoPendentes::mostrar);
    connect(m_botao, &QPushButton::clicked, this, [this] { guardar(m_janela, [this] { abrirLista(); }); });
    m_reenvio->iniciar();
}

AvisoPendentes::~AvisoPendentes() = default;

QString AvisoPendentes::textoDoBotao(int quantidade)
{
    if (quantidade == 1)
        return QStringLiteral("1 pedido não impresso");
    return QStringLiteral("%1 pedidos não impressos").arg(quantidade);
}

void AvisoPendentes::mostrar(int quantidade)
{
    m_botao->setText(textoDoBotao(quantidade));
    m_botao->setVisible(quantidade > 0);
    if (quantidade > 0)
        m_botao->raise();
}

void AvisoPendentes::abrirLista()
{
    TfrmPedidosNaoImpressos dialogo(*m_reenvio, m_janela);
    dialogo.exec();
}
