#include "senha.h"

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
#include <QScreen>

namespace {

constexpr QSize kTamanho{680, 400};

} // namespace

Tfrm_senha::Tfrm_senha(ConexaoBanco &pdv, ValoresCompartilhados &valores, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_adm(pdv), m_valores(valores)
{
    setObjectName(QStringLiteral("frm_senha"));
    setWindowTitle(kTitulo);
    setFixedSize(kTamanho);
    setStyleSheet(QStringLiteral(
        "QDialog#frm_senha { background: #3c3f42; }"
        "QFrame#pnConteudo { background: white; }"
        "QLabel#lbTitulo { color: white; }"
        "QLabel#Label3 { color: #202428; }"
        "QLabel#lbl_invalido { color: #d01010; }"
        "QLineEdit#ed_senha { background: white; color: #102030; border: 2px solid #7a9cb8; border-radius: 4px;"
        "  lineedit-password-character: 9679; }"
        "QWidget#tecladoNumerico { background: #e4e7ea; border-radius: 6px; }"));

    // Dark bands at the top and the bottom, white content between; the dark
    // background also frames the content of this borderless window.
    auto *titulo = new QLabel(kTitulo, this);
    titulo->setObjectName(QStringLiteral("lbTitulo"));
    titulo->setGeometry(0, 0, kTamanho.width(), 50);
    titulo->setFont(fonteTela(20, true));
    titulo->setAlignment(Qt::AlignCenter);

    auto *conteudo = new QFrame(this);
    conteudo->setObjectName(QStringLiteral("pnConteudo"));
    conteudo->setGeometry(3, 50, kTamanho.width() - 6, 310);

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
    ed_senha->installEventFilter(this);

    lbl_invalido = new QLabel(QStringLiteral("Senha Invalida"), conteudo);
    lbl_invalido->setObjectName(QStringLiteral("lbl_invalido"));
    lbl_invalido->setGeometry(20, 136, 330, 30);
    lbl_invalido->setFont(fonteTela(18, true));
    lbl_invalido->setAlignment(Qt::AlignCenter);
    lbl_invalido->hide();

    auto *sair = new BotaoGlow(QStringLiteral("Sair"), conteudo);
    sair->setObjectName(QStringLiteral("btn_cancelar"));
    sair->setGeometry(95, 200, 180, 76);
    sair->setFont(fonteTela(20, true));
    sair->setAutoDefault(false);
    btn_cancelar = sair;
    connect(btn_cancelar, &QPushButton::clicked, this, &QDialog::reject);

    teclado = new TecladoToque(TecladoToque::Layout::Numerico, conteudo);
    teclado->setGeometry(370, 8, 296, 294);

    setTabOrder(ed_senha, btn_cancelar);
    ed_senha->setFocus();
}

void Tfrm_senha::verificar()
{
    const int senha = textoParaInteiro(ed_senha->text());
    const bool valido = m_adm.supervisorValido(senha);
    lbl_invalido->hide();
    if (valido) {
        m_valores.autorizado = true;
        accept();
        return;
    }
    m_valores.autorizado = false;
    lbl_invalido->show();
}

bool Tfrm_senha::eventFilter(QObject *alvo, QEvent *evento)
{
    if (alvo == ed_senha && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        // Esc checks too, as Enter does; it never closes from the field.
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter || tecla == Qt::Key_Escape) {
            guardar(this, [this] { verificar(); });
            return true;
        }
    }
    return QDialog::eventFilter(alvo, evento);
}

void Tfrm_senha::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    QScreen *tela = parentWidget() ? parentWidget()->screen() : screen();
    if (tela)
        move(tela->geometry().center() - rect().center());
    lbl_invalido->hide();
    ed_senha->setFocus();
}
