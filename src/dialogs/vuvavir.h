#pragma once

#include "dialogo_toque.h"

#include <functional>

class QLabel;
class QLineEdit;
class TecladoToque;

// Order pad number: Enter with a number above 0 pads it to three digits,
// writes it back and hands it to aoInformar, which selects or opens the
// number (and may show the opening dialog, owned by this one). When that
// ends without an error the dialog closes; an error leaves it open, as the
// guard shows it. Enter at 0 or on an empty field does nothing; Esc and the
// back button close with nothing done.
class TfrmVuvavir : public DialogoToque
{
    Q_OBJECT

public:
    using AoInformar = std::function<void(const QString &textoNumero, QWidget *dialogo)>;

    explicit TfrmVuvavir(AoInformar aoInformar, QWidget *parent = nullptr);

    void EDIT1KeyPress(); // Enter in the number field

    QLabel *lbCaption = nullptr;
    QLineEdit *EDIT1 = nullptr;
    TecladoToque *teclado = nullptr;

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;
    void showEvent(QShowEvent *evento) override;

private:
    AoInformar m_aoInformar;
};
