#include "convencoes.h"

#include "espera_janela.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

void iniciarRecursosJanelas()
{
    Q_INIT_RESOURCE(resources);
}

void ConvencoesJanela::instalar()
{
    static ConvencoesJanela *instalada = nullptr;
    if (!instalada) {
        instalada = new ConvencoesJanela(qApp);
        qApp->installEventFilter(instalada);
    }
}

bool ehTeclaEnter(const QEvent *evento)
{
    if (evento->type() != QEvent::KeyPress)
        return false;
    const int tecla = static_cast<const QKeyEvent *>(evento)->key();
    return tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
}

namespace {

QWidget *janelaParaTeclado(QWidget *fechada)
{
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != fechada && modal->isVisible())
        return modal;
    if (fechada && fechada->parentWidget()) {
        QWidget *dono = fechada->parentWidget()->window();
        if (dono->isVisible())
            return dono;
    }
    if (QWidget *ativa = QApplication::activeWindow(); ativa && ativa != fechada && ativa->isVisible())
        return ativa;
    const auto janelas = QApplication::topLevelWidgets();
    for (QWidget *w : janelas) {
        if (w != fechada && w->isVisible() && !w->isMinimized() && w->windowType() != Qt::Popup
            && w->windowType() != Qt::ToolTip)
            return w;
    }
    return nullptr;
}

} // namespace

void devolverTeclado(QWidget *fechada)
{
    // Once the closed window is really gone: activating earlier is undone
    // by its own unmapping.
    // Not while a store call is being waited for either: the window that
    // should have the keys (the next dialog) may not be up yet.
    QPointer<QWidget> guarda(fechada);
    QTimer::singleShot(0, qApp, [guarda] {
        EsperaJanela::daAplicacao().quandoLivre([guarda] {
            // Also when Qt believes the window active: X may have given the
            // input focus to no window.
            if (QWidget *alvo = janelaParaTeclado(guarda.data()))
                alvo->activateWindow();
        });
    });
}

bool ConvencoesJanela::eventFilter(QObject *alvo, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress) {
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        // The keypad's Enter comes with the keypad modifier.
        const bool semModificador = (tecla->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (ehTeclaEnter(evento) && semModificador && !tecla->isAutoRepeat()) {
            auto *botao = qobject_cast<QAbstractButton *>(alvo);
            if (botao && botao->hasFocus() && botao->isEnabled()) {
                botao->click();
                return true;
            }
        }
    } else if (evento->type() == QEvent::Hide && alvo->isWidgetType()) {
        auto *janela = static_cast<QWidget *>(alvo);
        if (janela->isWindow() && janela->isModal())
            devolverTeclado(janela);
    }
    return QObject::eventFilter(alvo, evento);
}

void ocuparTela(QWidget *janela)
{
    QScreen *tela = janela->screen() ? janela->screen() : QGuiApplication::primaryScreen();
    if (tela)
        janela->setGeometry(tela->geometry());
}

bool habilitadoPorSi(const QWidget *widget)
{
    // Qt sets WA_ForceDisabled only on a widget disabled by its own setEnabled(false).
    return !widget->testAttribute(Qt::WA_ForceDisabled);
}
