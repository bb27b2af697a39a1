#include "convencoes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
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

bool ConvencoesJanela::eventFilter(QObject *alvo, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress) {
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        if ((tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) && tecla->modifiers() == Qt::NoModifier
            && !tecla->isAutoRepeat()) {
            auto *botao = qobject_cast<QAbstractButton *>(alvo);
            if (botao && botao->hasFocus() && botao->isEnabled()) {
                botao->click();
                return true;
            }
        }
    }
    return QObject::eventFilter(alvo, evento);
}

void ocuparTela(QWidget *janela)
{
    QScreen *tela = janela->screen() ? janela->screen() : QGuiApplication::primaryScreen();
    if (tela)
        janela->setGeometry(tela->geometry());
}
