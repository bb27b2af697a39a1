#include "principal.h"

#include "aviso_conexao.h"
#include "aviso_pendentes.h"
#include "cabecalho_mesa.h"
#include "config_balanca.h"
#include "config_banco.h"
#include "conversoes.h"
#include "escala.h"
#include "espera_janela.h"
#include "guarda.h"
#include "copia_catalogo.h"
#include "diario_lancamentos.h"
#include "envio_lancamentos.h"
#include "loja.h"
#include "registro.h"
#include "mapa_mesas.h"
#include "mesa_consumo.h"
#include "mensagens.h"
#include "modulo.h"
#include "pedidos_pendentes.h"
#include "senha.h"
#include "servico_impressao.h"

#include "balanca.h"
#include "botao_glow.h"
#include "convencoes.h"
#include "edit_numerico.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

TfrmPrincipal::TfrmPrincipal(AmbientePrincipal ambiente, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_ambiente(std::move(ambiente))
{
    // No database work before the window is shown.
    setWindowTitle(QStringLiteral("Store Quendra 8.5.1 - Vuvavir"));
    if (!m_ambiente.terminar)
        m_ambiente.terminar = [] { QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); }); };

    iniciarRecursosJanelas();
    montarTela();
    m_mapa = std::make_unique<MapaMesas>(this);
    m_impressao = new ServicoImpressao(m_ambiente.impressoraPadrao, this);
    m_pendentes = new AvisoPendentes(*m_impressao, PedidosPendentes::pastaPadrao(), this);
    m_avisoConexao = new AvisoConexao(this, QRect(0, 75, kTamanhoDesenho.width(), 360));
    m_escala = new EscalaProporcional(this, kTamanhoDesenho);
    m_escala->capturar();

    timer_mesa_aberta.setInterval(10000);
    timer_mesa_aberta.setSingleShot(false);

    connect(AdvMetroButton1, &QPushButton::clicked, this, guardado(this, &TfrmPrincipal::AdvMetroButton1Click));
    connect(AdvMetroButton2, &QPushButton::clicked, this, guardado(this, &TfrmPrincipal::AdvMetroButton2Click));
    connect(S1, &QAction::triggered, this, guardado(this, &TfrmPrincipal::S1Click));
    connect(Mess1, &QAction::triggered, this, guardado(this, &TfrmPrincipal::Mess1Click));
    connect(&timer_mesa_aberta, &QTimer::timeout, this, guardado(this, &TfrmPrincipal::timer_mesa_abertaTimer));
    for (BotaoGlow *b : m_mapa->botoes())
        connect(b, &QPushButton::clicked, this, [this, b] { guardar(this, [&] { bt_mesa_001Click(b); }); });
    connect(bt_cancelar, &QPushButton::clicked, this, guardado(this, &TfrmPrincipal::bt_cancelarClick));
    for (BotaoGlow *comando : {btn_comand, bt_vuvavir})
        connect(comando, &QPushButton::clicked, this, guardado(this, &TfrmPrincipal::bt_vuvavirClick));
    connect(Vuvavir1, &QAction::triggered, this, guardado(this, &TfrmPrincipal::bt_vuvavirClick));
    connect(bt_consumo, &QPushButton::clicked, this, guardado(this, &TfrmPrincipal::bt_consumoClick));
    // F6 follows the enabled setting of "Consumo" itself, not of its panel
    // (isEnabled() is false too while pn_mesa is disabled): with nothing
    // selected it shows the conversion error, as at start-up.
    connect(Consumo1, &QAction::triggered, this, [this] {
        if (habilitadoPorSi(bt_consumo))
            guardar(this, [this] { bt_consumoClick(); });
    });
    ligarLancamento();
}

TfrmPrincipal::~TfrmPrincipal()
{
    // The entry line's fields outlive this part of the window: the focus
    // they lose while QWidget hides them rewrites their text, and that must
    // not reach the handlers of a window already half gone.
    for (QObject *campo : {static_cast<QObject *>(ed_produto_codigo), static_cast<QObject *>(ed_qtde),
                           static_cast<QObject *>(ed_unitario)})
        disconnect(campo, nullptr, this, nullptr);
}

QString TfrmPrincipal::zerarcodigo(const QString &codigo, int qtde)
{
    return ::zerarcodigo(codigo, qtde);
}

void TfrmPrincipal::paintEvent(QPaintEvent *evento)
{
    QWidget::paintEvent(evento);
    if (!m_pintada) {
        m_pintada = true;
        emit primeiraPintura();
    }
}

void TfrmPrincipal::showEvent(QShowEvent *evento)
{
    QWidget::showEvent(evento);
    if (m_mostrada)
        return;
    m_mostrada = true;
    FormShow();
}

void TfrmPrincipal::FormShow()
{
    // 1. The data module; its creation runs both connection chains. A chain
    // that fails shows the driver's text and start-up goes on to the check.
    // 0. The statements' time limit, before any connection is opened.
    guardar(this, [this] { aplicarConfigBanco(m_ambiente.arquivoCfg); });
    m_modulo = new TfrmModulo(m_ambiente.banco, m_ambiente.abridor, this);
    Loja &loja = m_modulo->loja();
    for (CanalBanco *canal : {&loja.canalPdv(), &loja.canalLoja()})
        canal->definirEspera(&EsperaJanela::daAplicacao());
    m_avisoConexao->acompanhar(loja.canalPdv());
    m_avisoConexao->acompanhar(loja.canalLoja());
    connect(m_avisoConexao, &AvisoConexao::restabelecida, this, [this](CanalBanco *canal) {
        // Back: the map is read again at once, nobody has to do anything.
        if (canal == &m_modulo->loja().canalLoja() && timer_mesa_aberta.isActive())
            timer_mesa_abertaTimer();
    });
    connect(&loja.canalLoja(), &CanalBanco::noEmUsoMudou, this, [this] {
        if (m_mostrouTitulo)
            atualizarTitulo();
    });
    guardar(this, [this] { m_modulo->DataModuleCreate(); });

    // 2. Without the main store there is nothing to do.
    try {
        m_modulo->loja().conectar();
    } catch (const ErroVuvavir &) {
        Mensagens::mostrar(this, QStringLiteral("Erro"),
                           QStringLiteral("Não foi possível conectar ao banco de dados!\nCaminho: %1 : %2\n O sistema será finalizado!")
                               .arg(m_modulo->loja().canalLoja().Server(), m_modulo->loja().canalLoja().Database()),
                           QMessageBox::Critical);
        encerrarSemConfirmar();
        return;
    }

    ligarModoOffline();

    guardar(this, [this] {
        // 3. Buttons first, so that a bad scale setting still leaves the map.
        qt_mesa();
        // 4-5. Scale settings; a bad value is reported and leaves the scale
        // off, without stopping the start-up.
        m_modulo->balanca().desativar();
        guardar(this, [this] { aplicarConfigBalanca(m_ambiente.arquivoCfg, m_modulo->balanca(), m_valores.timeout_balanca); });
        // 6-10.
        atualizarTitulo();
        m_mostrouTitulo = true;
        resetarGrid();
        m_modulo->loja().esvaziarApoio();
        pintarMesasAbertas();
        timer_mesa_aberta.start();
    });
    // What the store offers the journal, the catalogue copy, and items an
    // earlier run left in the journal.
    guardar(this, [this] { m_modulo->loja().iniciar(); });
    m_timerCopia.start();
}

void TfrmPrincipal::ligarModoOffline()
{
    Loja &loja = m_modulo->loja();
    bool habilitado = true;
    guardar(this, [&habilitado, this] { habilitado = offlineHabilitado(m_ambiente.arquivoCfg); });
    if (!habilitado)
        return;
    loja.usarDiario(m_ambiente.pastaDiario.isEmpty() ? DiarioLancamentos::pastaPadrao() : m_ambiente.pastaDiario);
    loja.definirCopia(m_ambiente.arquivoCopia.isEmpty() ? CopiaCatalogo::arquivoPadrao() : m_ambiente.arquivoCopia);
    connect(&loja, &Loja::guardadosMudou, m_avisoConexao, &AvisoConexao::definirGuardados);
    connect(&loja.envio(), &EnvioLancamentos::progresso, m_avisoConexao, &AvisoConexao::mostrarEnvio);
    connect(&loja.envio(), &EnvioLancamentos::concluido, this, [this](int enviados) {
        m_avisoConexao->mostrarLancados(enviados);
        // Numbers opened by the items sent show on the map at once.
        if (timer_mesa_aberta.isActive())
            QTimer::singleShot(0, this, [this] { timer_mesa_abertaTimer(); });
    });
    const QPointer<TfrmPrincipal> janela(this);
    const auto avisar = [janela](const QString &texto) {
        EsperaJanela::daAplicacao().quandoLivre([janela, texto] {
            if (janela)
                Mensagens::mostrar(janela, QStringLiteral("Atenção"), texto, QMessageBox::Warning);
        });
    };
    connect(&loja.envio(), &EnvioLancamentos::mesaReaberta, this, avisar);
    connect(&loja.envio(), &EnvioLancamentos::recusado, this, avisar);
    // The copy follows the catalogue while the store answers: read only when
    // it changed, never in the way of a waiter's call.
    m_timerCopia.setInterval(5 * 60 * 1000);
    connect(&m_timerCopia, &QTimer::timeout, this, [this] {
        Loja &l = m_modulo->loja();
        if (l.ocupada() || l.foraDoAr())
            return;
        try {
            l.atualizarCopia();
        } catch (const ErroVuvavir &e) {
            qCWarning(lcConexao).noquote() << QStringLiteral("Cópia do catálogo desta estação não atualizada: %1").arg(e.texto());
        }
    });
}

void TfrmPrincipal::atualizarTitulo()
{
    // Always from the design text, so a re-run yields the same title.
    // The node in use, when the store is a cluster of several.
    lbTitulo->setText(QStringLiteral("%1   Servidor: %2 : %3")
                          .arg(kTituloDesenho, m_modulo->loja().canalLoja().noEmUso(), m_modulo->loja().canalLoja().Database()));
}

void TfrmPrincipal::reconstruirMapa()
{
    // After a cancellation: the same data module and connections; the map
    // and the title are built again. Every button is repainted, so the
    // cancelled table shows free at once.
    qt_mesa();
    atualizarTitulo();
    m_mapa->repintar(numerosAbertos());
    timer_mesa_aberta.start();
}

void TfrmPrincipal::encerrarSemConfirmar()
{
    m_encerrando = true;
    m_ambiente.terminar();
}

void TfrmPrincipal::closeEvent(QCloseEvent *evento)
{
    if (m_encerrando) {
        evento->accept();
        return;
    }
    if (!Mensagens::confirmar(this, QStringLiteral("Aviso"), QStringLiteral("Confirma o encerramento do sistema?"))) {
        evento->ignore();
        return;
    }
    m_encerrando = true;
    m_fechadaPeloOperador = true;
    timer_mesa_aberta.stop();
    delete m_modulo; // closes both connections and releases the scale
    evento->accept();
}

void TfrmPrincipal::contextMenuEvent(QContextMenuEvent *evento)
{
    PopupMenu1->popup(evento->globalPos());
}

void TfrmPrincipal::S1Click() { close(); }

void TfrmPrincipal::AdvMetroButton2Click() { close(); }

void TfrmPrincipal::AdvMetroButton1Click() { showMinimized(); }

void TfrmPrincipal::qt_mesa()
{
    m_mapa->mostrarAte(m_modulo->loja().qtMesas());
}

void TfrmPrincipal::resetarGrid()
{
    m_mapa->resetarGrid();
}

void TfrmPrincipal::pintarMesasAbertas()
{
    // At start-up every button shows the free pin already.
    for (int numero : numerosAbertos())
        m_mapa->marcar(numero);
}

void TfrmPrincipal::timer_mesa_abertaTimer()
{
    // While another call is out, or the store is out of reach, the map
    // keeps its last state: the band says why, and the store's return
    // refreshes it at once.
    if (!m_modulo || m_modulo->loja().ocupada() || m_modulo->loja().foraDoAr())
        return;
    timer_mesa_aberta.stop(); // ticks never overlap
    QList<int> abertos;
    try {
        abertos = numerosAbertos();
    } catch (const ErroConexao &) {
        timer_mesa_aberta.start();
        return;
    } catch (const ErroVuvavir &e) {
        // The map keeps its last state and the next tick tries again; the
        // error is shown once, not once per tick.
        timer_mesa_aberta.start();
        if (!m_falhaNoRefresh) {
            m_falhaNoRefresh = true;
            Mensagens::erroPadrao(this, e.texto());
        }
        return;
    }
    m_falhaNoRefresh = false;
    m_mapa->repintar(abertos);
    timer_mesa_aberta.start();
}

QList<int> TfrmPrincipal::numerosAbertos()
{
    return m_modulo->loja().numerosAbertos();
}

std::optional<CabecalhoMesa> TfrmPrincipal::cabecalhoMesa(int numero)
{
    return m_modulo->loja().cabecalho(numero);
}

void TfrmPrincipal::localiza_mesa(int mesa)
{
    // The number is open by now: its button shows the red pin at once
    // rather than at the next refresh. The selection itself is shown by the
    // service panel.
    if (mesa <= MapaMesas::kLimiteBotoes)
        m_mapa->marcar(mesa);
}

void TfrmPrincipal::mostrarCabecalho(const QString &rotulo, const CabecalhoMesa &cabecalho)
{
    lb_mesa->setText(rotulo);
    lb_data->setText(cabecalho.data);
    lb_hora->setText(cabecalho.hora);
    lb_funci->setText(cabecalho.nomeFuncionario);
    ed_total_vuvavir->setValor(cabecalho.total);
}

int TfrmPrincipal::mesaSelecionada() const
{
    return textoParaInteiro(lb_mesa->text());
}

void TfrmPrincipal::desmarca()
{
    lb_data->clear();
    lb_hora->clear();
    lb_mesa->clear();
    ed_total_vuvavir->setValor(0);
    pn_consumo->setEnabled(false);
    pn_mesa->setEnabled(false);
}

void TfrmPrincipal::bt_mesa_001Click(BotaoGlow *botao)
{
    const int n = textoParaInteiro(botao->text());
    desmarca();
    botao->setImagem(m_mapa->imgVerm());
    botao->repaint();
    lb_funci->clear();
    const std::optional<CabecalhoMesa> cabecalho = cabecalhoMesa(n);
    if (!cabecalho) {
        // A free table is not opened from the map.
        desmarca();
        botao->setImagem(m_mapa->imgVerde());
        return;
    }
    mostrarCabecalho(botao->text(), *cabecalho);
    limparLinha(LimpezaLinha::Selecao);
    pn_consumo->setEnabled(true);
    pn_mesa->setEnabled(true);
    ed_produto_codigo->setFocus();
}

void TfrmPrincipal::bt_consumoClick()
{
    timer_mesa_aberta.stop();
    // Resumed on every way out, errors included.
    const auto retomar = qScopeGuard([this] { timer_mesa_aberta.start(); });
    const ContextoConsumo contexto{m_modulo->loja(),
                                   m_valores,
                                   *m_impressao,
                                   relogio(),
                                   lb_mesa->text(),
                                   lb_data->text(),
                                   lb_hora->text(),
                                   ed_total_vuvavir->valor(),
                                   [this](int numero) { m_mapa->colocarNoGrid(numero); },
                                   [this] { desmarca(); },
                                   [this](double valor) { ed_total_vuvavir->setValor(valor); }};
    TfrmMesa_consumo::executar(contexto, this);
}

void TfrmPrincipal::bt_cancelarClick()
{
    // One password entry authorises one cancellation attempt, whatever
    // happens below.
    const auto limpar = qScopeGuard([this] { m_valores.autorizado = false; });
    m_modulo->loja().exigirBanco(QStringLiteral("O cancelamento da mesa"));
    {
        Tfrm_senha senha(m_modulo->loja(), m_valores, this);
        senha.exec();
    }
    if (!m_valores.autorizado)
        return;
    const int n = mesaSelecionada();
    const auto temConsumo = [this] {
        Mensagens::mostrar(this, QStringLiteral("Atenção"),
                           QStringLiteral("Esta mesa possue consumo!\nFaça o cancelamento dos itens e posteriormente emita o seu cupom fiscal!"),
                           QMessageBox::Critical);
    };
    if (m_modulo->loja().contarItens(n) > 0) {
        temConsumo();
        return;
    }
    if (!Mensagens::confirmar(this, QStringLiteral("Atenção"), QStringLiteral("Confirma o cancelamento desta mesa?")))
        return;
    // Counted again as it is closed: another station may have recorded on
    // it while the question was open.
    if (!m_modulo->loja().encerrarSeVazia(n)) {
        temConsumo();
        return;
    }
    desmarca();
    reconstruirMapa();
}
