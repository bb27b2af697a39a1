#include "principal.h"

#include "apoio_store.h"
#include "config_balanca.h"
#include "conversoes.h"
#include "escala.h"
#include "guarda.h"
#include "mensagens.h"
#include "modulo.h"

#include "balanca.h"
#include "convencoes.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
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
    m_escala = new EscalaProporcional(this, kTamanhoDesenho);
    m_escala->capturar();

    timer_mesa_aberta.setInterval(10000);
    timer_mesa_aberta.setSingleShot(false);

    connect(AdvMetroButton1, &QPushButton::clicked, this, guardado(this, &TfrmPrincipal::AdvMetroButton1Click));
    connect(AdvMetroButton2, &QPushButton::clicked, this, guardado(this, &TfrmPrincipal::AdvMetroButton2Click));
    connect(S1, &QAction::triggered, this, guardado(this, &TfrmPrincipal::S1Click));
    connect(Mess1, &QAction::triggered, this, guardado(this, &TfrmPrincipal::Mess1Click));
}

TfrmPrincipal::~TfrmPrincipal() = default;

QString TfrmPrincipal::zerarcodigo(const QString &codigo, int qtde)
{
    return ::zerarcodigo(codigo, qtde);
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
    if (!m_modulo) {
        m_modulo = new TfrmModulo(m_ambiente.banco, m_ambiente.abridor, this);
        guardar(this, [this] { m_modulo->DataModuleCreate(); });
    }

    // 2. Without the main store there is nothing to do.
    try {
        m_modulo->Conexao.abrir();
    } catch (const ErroVuvavir &) {
        Mensagens::mostrar(this, QStringLiteral("Erro"),
                           QStringLiteral("Não foi possível conectar ao banco de dados!\nCaminho: %1 : %2\n O sistema será finalizado!")
                               .arg(m_modulo->Conexao.Server(), m_modulo->Conexao.Database()),
                           QMessageBox::Critical);
        encerrarSemConfirmar();
        return;
    }

    guardar(this, [this] {
        // 3. Buttons first, so that a bad scale setting still leaves the map.
        qt_mesa();
        // 4-5. Scale settings; a bad value is reported and leaves the scale
        // off, without stopping the start-up.
        m_modulo->balanca().desativar();
        guardar(this, [this] {
            try {
                aplicarConfigBalanca(m_ambiente.arquivoCfg, m_modulo->balanca(), m_valores.timeout_balanca);
            } catch (...) {
                m_modulo->balanca().setModelo(0);
                throw;
            }
        });
        // 6. Title, always from the design text.
        lbTitulo->setText(QStringLiteral("%1   Servidor: %2 : %3")
                              .arg(kTituloDesenho, m_modulo->Conexao.Server(), m_modulo->Conexao.Database()));
        // 7-10.
        resetarGrid();
        ApoioStore(m_modulo->Conexao).esvaziar();
        pintarMesasAbertas();
        timer_mesa_aberta.start();
    });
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

// Table map seams: filled in with the map itself.
void TfrmPrincipal::qt_mesa() {}
void TfrmPrincipal::resetarGrid() {}
void TfrmPrincipal::pintarMesasAbertas() {}
