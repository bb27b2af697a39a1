#include "espera_janela.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QInputEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

namespace {

// An answer within this time is waited for right here, unseen by the
// waiter (a fraction of a frame), without a nested loop and a cursor change
// on every call.
constexpr int kEsperaCurtaMs = 3;

bool ehEntradaDoUsuario(QEvent::Type tipo)
{
    switch (tipo) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

} // namespace

EsperaJanela &EsperaJanela::daAplicacao()
{
    static QPointer<EsperaJanela> unica;
    if (!unica)
        unica = new EsperaJanela(QCoreApplication::instance());
    return *unica;
}

EsperaJanela::EsperaJanela(QObject *aplicacao) : QObject(aplicacao)
{
    m_relogio.start();
    aplicacao->installEventFilter(this);
}

bool EsperaJanela::esperar(RespostaChamada &resposta, int ms)
{
    if (QThread::currentThread() != thread())
        return resposta.aguardar(std::chrono::milliseconds(ms));
    if (resposta.aguardar(std::chrono::milliseconds(std::min(kEsperaCurtaMs, ms))))
        return true;

    ++m_esperas;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto fim = qScopeGuard([this] {
        QApplication::restoreOverrideCursor();
        if (--m_esperas == 0 && !m_adiadas.isEmpty())
            QTimer::singleShot(0, this, &EsperaJanela::soltarAdiadas);
    });
    QEventLoop laco;
    QTimer limite;
    limite.setSingleShot(true);
    limite.setTimerType(Qt::PreciseTimer); // a coarse timer may end the wait early
    connect(&limite, &QTimer::timeout, &laco, &QEventLoop::quit);
    resposta.avisarAoChegar([&laco] { QMetaObject::invokeMethod(&laco, &QEventLoop::quit, Qt::QueuedConnection); });
    const auto naoAvisar = qScopeGuard([&resposta] { resposta.naoAvisar(); });
    limite.start(std::max(0, ms - kEsperaCurtaMs));
    bool saindo = false;
    while (!resposta.chegou() && limite.isActive()) {
        if (!saindo) {
            laco.exec(QEventLoop::ExcludeUserInputEvents);
            // Ended by neither the answer nor the limit: the application is
            // quitting, and a local loop returns at once from now on.
            saindo = !resposta.chegou() && limite.isActive();
        } else {
            // Still painting; woken by the answer or the limit, never spinning.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
        }
    }
    return resposta.chegou();
}

void EsperaJanela::chamadaFalhou()
{
    // Whatever was typed up to now waited behind the call; what comes after
    // the failure is known (the message that says it) is the user's answer.
    if (!m_desvioConhecido)
        return;
    m_descartar = true;
    m_descartarAte = quint32(m_relogio.elapsed()) + m_desvio;
}

void EsperaJanela::quandoLivre(std::function<void()> acao)
{
    if (m_esperas == 0) {
        acao();
        return;
    }
    m_adiadas.append(std::move(acao));
}

void EsperaJanela::soltarAdiadas()
{
    while (m_esperas == 0 && !m_adiadas.isEmpty())
        m_adiadas.takeFirst()();
}

bool EsperaJanela::eventFilter(QObject *alvo, QEvent *evento)
{
    if (!evento->isInputEvent())
        return QObject::eventFilter(alvo, evento);
    // Only what the window system sent counts: it reaches a window first
    // (the widgets get it from there), or the focus as a shortcut check
    // before that. Events the program makes up itself carry no time or are
    // sent to a widget directly.
    const auto quando = quint32(static_cast<const QInputEvent *>(evento)->timestamp());
    const bool doSistema = quando != 0 && (alvo->isWindowType() || evento->type() == QEvent::ShortcutOverride);
    if (!doSistema)
        return QObject::eventFilter(alvo, evento);
    if (m_descartar && ehEntradaDoUsuario(evento->type()) && qint32(quando - m_descartarAte) <= 0) {
        evento->accept(); // a shortcut check taken: no shortcut fires either
        return true;
    }
    if (alvo->isWindowType()) {
        // Sent no later than now: the window system's clock is at least
        // this far ahead of ours.
        m_desvio = quando - quint32(m_relogio.elapsed());
        m_desvioConhecido = true;
    }
    return QObject::eventFilter(alvo, evento);
}
