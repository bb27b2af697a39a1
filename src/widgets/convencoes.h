#pragma once

#include <QObject>

class QWidget;

// Conventions that hold in every window of the system, installed once on the
// application:
// - Enter and keypad Enter on a focused button press it, as Space does (the
//   focus road product field -> quantity -> "Gravar" relies on it);
// - when a modal window (message box, dialog) closes, the keyboard goes back
//   to the window below it. Without a window manager (kiosk stations) X
//   leaves the input focus on no window otherwise, and every key is lost.
class ConvencoesJanela : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    static void instalar();

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;
};

// Enter from the main keyboard or from the numeric keypad.
bool ehTeclaEnter(const QEvent *evento);

// Gives the keyboard to the window that should have it now that fechada has
// closed: a modal window still open, else fechada's owner, else the active
// or first visible top-level window.
void devolverTeclado(QWidget *fechada);

// Registers the pictures of the windows (held in a static library).
void iniciarRecursosJanelas();

// Gives a top-level window the whole screen it is on, also where no window
// manager maximises it (kiosk stations).
void ocuparTela(QWidget *janela);

// The widget's own enabled setting, whatever its parents': isEnabled() is
// false too while a parent panel is disabled.
bool habilitadoPorSi(const QWidget *widget);
