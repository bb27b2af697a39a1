#include "aviso_conexao.h"

#include "canal_banco.h"
#include "fontes.h"

#include <QLabel>
#include <QWidget>

AvisoConexao::AvisoConexao(QWidget *janela, const QRect &areaMapa) : QObject(janela)
{
    // Beside the "pedidos não impressos" button, below the entry line: seen
    // from wherever the waiter works.
    m_faixa = new QLabel(janela);
    m_faixa->setObjectName(QStringLiteral("lb_sem_conexao"));
    m_faixa->setGeometry(506, 848, 884, 42);
    m_faixa->setFont(fonteTela(18, true));
    m_faixa->setAlignment(Qt::AlignCenter);
    pintar(Estilo::SemConexao);
    m_faixa->hide();

    // Over the map, letting touches through: a tap still answers (at once,
    // with the message), the map only looks stale.
    m_veu = new QWidget(janela);
    m_veu->setObjectName(QStringLiteral("veu_mapa"));
    m_veu->setGeometry(areaMapa);
    m_veu->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_veu->setAttribute(Qt::WA_StyledBackground);
    m_veu->setStyleSheet(QStringLiteral("QWidget#veu_mapa { background: rgba(40, 40, 40, 150); }"));
    m_veu->hide();

    m_relogio.setInterval(15000);
    connect(&m_relogio, &QTimer::timeout, this, &AvisoConexao::atualizar);
    m_fimLancados.setSingleShot(true);
    m_fimLancados.setInterval(8000);
    connect(&m_fimLancados, &QTimer::timeout, this, [this] {
        m_textoEnvio.clear();
        atualizar();
    });
}

void AvisoConexao::pintar(Estilo estilo)
{
    // Red while the store is out; blue while the journal is sent; green once
    // it is all in.
    const char *fundo = estilo == Estilo::SemConexao ? "#b71c1c" : estilo == Estilo::Enviando ? "#0d47a1" : "#1b5e20";
    m_faixa->setStyleSheet(QStringLiteral("QLabel#lb_sem_conexao { color: white; background: %1;"
                                          " border: 2px solid #ffcc80; border-radius: 6px; }")
                               .arg(QLatin1String(fundo)));
}

QString AvisoConexao::textoGuardados(int quantidade)
{
    return quantidade == 1 ? QStringLiteral("1 item guardado nesta estação")
                           : QStringLiteral("%1 itens guardados nesta estação").arg(quantidade);
}

void AvisoConexao::definirGuardados(int quantidade)
{
    m_guardados = quantidade;
    atualizar();
}

void AvisoConexao::mostrarEnvio(int enviados, int total)
{
    m_fimLancados.stop();
    m_estiloEnvio = Estilo::Enviando;
    m_textoEnvio = QStringLiteral("Lançando os itens guardados nesta estação no banco da loja: %1 de %2").arg(enviados).arg(total);
    atualizar();
}

void AvisoConexao::mostrarLancados(int quantidade)
{
    m_estiloEnvio = Estilo::Lancados;
    m_textoEnvio = quantidade == 1 ? QStringLiteral("1 item lançado no banco da loja")
                                   : QStringLiteral("%1 itens lançados no banco da loja").arg(quantidade);
    m_fimLancados.start();
    atualizar();
}

void AvisoConexao::acompanhar(CanalBanco &canal)
{
    m_canais.append(&canal);
    connect(&canal, &CanalBanco::perdida, this, &AvisoConexao::atualizar);
    connect(&canal, &CanalBanco::restabelecida, this, [this, c = &canal] {
        atualizar();
        emit restabelecida(c);
    });
    connect(&canal, &QObject::destroyed, this, [this, c = &canal] {
        m_canais.removeAll(c);
        atualizar();
    });
    atualizar();
}

QString AvisoConexao::textoDaFaixa(const QString &nomeDoBanco, const QDateTime &desde, const QDateTime &agora)
{
    const qint64 minutos = qMax<qint64>(0, desde.secsTo(agora)) / 60;
    const QString ha = minutos < 1 ? QStringLiteral("há menos de 1 min") : QStringLiteral("há %1 min").arg(minutos);
    return QStringLiteral("Sem conexão com o %1 %2").arg(nomeDoBanco, ha);
}

void AvisoConexao::atualizar()
{
    QStringList linhas;
    bool lojaPerdida = false;
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    for (CanalBanco *c : std::as_const(m_canais)) {
        if (c->disponivel())
            continue;
        QString linha = textoDaFaixa(ErroConexao::nomeDoBanco(c->lado()), c->perdidaDesde(), agora);
        if (c->lado() == CanalBanco::Lado::Loja) {
            lojaPerdida = true;
            if (m_guardados > 0)
                linha += QStringLiteral(" — ") + textoGuardados(m_guardados);
        }
        linhas.append(linha);
    }
    const bool envio = linhas.isEmpty() && !m_textoEnvio.isEmpty();
    if (envio)
        linhas.append(m_textoEnvio);
    pintar(envio ? m_estiloEnvio : Estilo::SemConexao);
    m_faixa->setText(linhas.join(QStringLiteral(" · ")));
    m_faixa->setVisible(!linhas.isEmpty());
    m_veu->setVisible(lojaPerdida);
    if (!linhas.isEmpty()) {
        m_faixa->raise();
        if (lojaPerdida)
            m_veu->raise();
        m_relogio.start();
    } else {
        m_relogio.stop();
    }
}
