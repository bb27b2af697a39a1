#pragma once

#include "dialogo_toque.h"

class QLabel;
class QLineEdit;
class TecladoToque;
struct ValoresCompartilhados;

// The destination of a transfer: a whole number typed in EDIT1 (keyboard or
// keypad). Enter on a number above 0 sets valores.confirmado and
// valores.mesa_destino (the text as typed) and closes; Enter on 0 or an
// empty field does nothing. Esc and the close button of the strip close it
// without touching either value.
class TfrmTransf_Mesa : public DialogoToque
{
    Q_OBJECT

public:
    explicit TfrmTransf_Mesa(ValoresCompartilhados &valores, QWidget *parent = nullptr);

    static inline const QString kCaption = QStringLiteral("Transferência de Produtos para outra Mesa / Vuvavir");
    static inline const QString kTitulo = QStringLiteral("Transferência de Produtos");

    QLabel *pnTitulo = nullptr;
    QLineEdit *EDIT1 = nullptr;
    TecladoToque *teclado = nullptr;

    void EDIT1KeyPress();

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;
    void showEvent(QShowEvent *evento) override;

private:
    ValoresCompartilhados &m_valores;
};
