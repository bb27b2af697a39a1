#pragma once

#include <QObject>

class QWidget;

// Conventions that hold in every window of the system, installed once on the
// application: Enter on a focused button presses it, as Space does (the
// focus road product field -> quantity -> "Gravar" relies on it).
class ConvencoesJanela : public QObject
{
public:
    using QObject::QObject;
    static void instalar();

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;
};

// Registers the pictures of the windows (held in a static library).
void iniciarRecursosJanelas();

// Gives a top-level window the whole screen it is on, also where no window
// manager maximises it (kiosk stations).
void ocuparTela(QWidget *janela);
