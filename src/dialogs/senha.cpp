/*
 * Asks for a supervisor password on a numeric on-screen keyboard. Enter or Esc in the field
 * converts the text to an int and asks the store whether it is a supervisor's, storing the answer
 * in ValoresCompartilhados::autorizado. A valid password accepts the dialog; an invalid one keeps
 * it open with "Senha Invalida" shown, so the operator can try again. The Sair button rejects
 * without touching autorizado.
 */
#include "senha.h"

#include "loja.h"

#include "botao_glow.h"
#include "fontes.h"
#include "conversoes.h"
#include "guarda.h"
#include "teclado.h"
#include "valores_compartilhados.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr QSize kTamanho{680, 400};

} // namespace

Tfrm_senha::Tfrm_senha(Loja &loja, ValoresCompartilhados &valores, QWidget *parent)
    : DialogoToque(kTitulo, kTitulo, kTamanho, parent), m_loja(loja), m_valores(valores)
{
    setObjectName(QStringLiteral("frm_senha"));
    setEscFecha(false);
    botaoTitulo()->hide();
    acrescentarEstilo(QStringLiteral(
        "QFrame#pnBranco { background: white; }"
        "QLabel#Label3 { color: #202428; }"
        "QLabel#lbl_invalido { color: #d01010; }"
        "QLineEdit#ed_senha { background: white; color: #102030; border: 2px solid #7a9cb8; border-radius: 4px;"
        "  lineedit-password-character: 9679; }"
        "QWidget#tecladoNumerico { background: #e4e7ea; border-radius: 6px; }"));

    // White content between the dark title band and a dark band at the
    // bottom.
    auto *conteudo = new QFrame(this->conteudo());
    conteudo->setObjectName(QStringLiteral("pnBranco"));
    conteudo->setGeometry(3, 0, kTamanho.width() - 6, 302);

    Label3 = new QLabel(QStringLiteral("Digite a senha de supervisor"), conteudo);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(20, 30, 330, 30);
    Label3->setFont(fonteTela(18, true));
    Label3->setAlignment(Qt::AlignCenter);

    ed_senha = new QLineEdit(conteudo);
    ed_senha->setObjectName(QStringLiteral("ed_senha"));
    ed_senha->setGeometry(45, 72, 280, 56);
    ed_senha->setFont(fonteTela(28, true));
    ed_senha->setAlignment(Qt::AlignCenter);
    ed_senha->setEchoMode(QLineEdit::Password);
    // The filter takes Enter and Esc from the field before it or the dialog handles them.
    ed_senha->installEventFilter(this);

    lbl_invalido = new QLabel(QStringLiteral("Senha Invalida"), conteudo);
    lbl_invalido->setObjectName(QStringLiteral("lbl_invalido"));
    lbl_invalido->setGeometry(20, 136, 330, 30);
    lbl_invalido->setFont(fonteTela(18, true));
    lbl_invalido->setAlignment(Qt::AlignCenter);
    // Hidden until a check fails.
    lbl_invalido->hide();

    auto *sair = new BotaoGlow(QStringLiteral("Sair"), conteudo);
    sair->setObjectName(QStringLiteral("btn_cancelar"));
    sair->setGeometry(95, 200, 180, 76);
    sair->setFont(fonteTela(20, true));
    sair->setAutoDefault(false);
    btn_cancelar = sair;
    // Rejecting leaves autorizado as it was: only verificar writes it.
    connect(btn_cancelar, &QPushButton::clicked, this, &QDialog::reject);

    teclado = new TecladoToque(TecladoToque::Layout::Numerico, conteudo);
    teclado->setGeometry(370, 8, 296, 294);

    setTabOrder(ed_senha, btn_cancelar);
    ed_senha->setFocus();
}

void Tfrm_senha::verificar()
{
    const int senha = textoParaInteiro(ed_senha->text());
    const bool valido = m_loja.supervisorValido(senha);
    // Hidden first so a successful check closes without the old warning.
    lbl_invalido->hide();
    if (valido) {
        // Set before accept, so a caller reading it after the dialog returns sees the result.
        m_valores.autorizado = true;
        accept();
        return;
    }
    // A failed check writes false, so an earlier authorization does not carry over.
    m_valores.autorizado = false;
    lbl_invalido->show();
}

bool Tfrm_senha::eventFilter(QObject *alvo, QEvent *evento)
{
    if (alvo == ed_senha && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        // Esc checks too, as Enter does; it never closes from the field.
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter || tecla == Qt::Key_Escape) {
            // The key is consumed, so Esc does not close the dialog and Enter does not reach a
            // default button.
            guardar(this, [this] { verificar(); });
            return true;
        }
    }
    return DialogoToque::eventFilter(alvo, evento);
}

void Tfrm_senha::showEvent(QShowEvent *evento)
{
    DialogoToque::showEvent(evento);
    // Every showing starts without the warning and with the focus in the field.
    lbl_invalido->hide();
    ed_senha->setFocus();
}
