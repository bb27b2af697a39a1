#pragma once


#include "dialogo_toque.h"

class Loja;
class QLabel;
class QLineEdit;
class QPushButton;
class TecladoToque;
struct ValoresCompartilhados;

// Supervisor password: Enter or Esc in the field checks it against the
// point-of-sale users; a supervisor's password sets valores.autorizado and
// closes (accepted), a wrong one clears it and shows "Senha Invalida".
// "Sair" closes and leaves valores.autorizado as it was; it is the only
// other way out (the title band has no back button, Esc checks).
class Tfrm_senha : public DialogoToque
{
    Q_OBJECT

public:
    Tfrm_senha(Loja &loja, ValoresCompartilhados &valores, QWidget *parent = nullptr);

    static inline const QString kTitulo = QStringLiteral("Autorização Supervisor");

    QLabel *Label3 = nullptr;
    QLabel *lbl_invalido = nullptr;
    QLineEdit *ed_senha = nullptr;
    TecladoToque *teclado = nullptr;
    QPushButton *btn_cancelar = nullptr;

    void verificar();

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;
    void showEvent(QShowEvent *evento) override;

private:
    Loja &m_loja;
    ValoresCompartilhados &m_valores;
};
