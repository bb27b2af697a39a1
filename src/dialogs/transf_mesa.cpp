/*
 * Builds the transfer-destination dialog: a title label, an image, a digits-only field and a
 * numeric touch keypad inside DialogoToque's content area. The event filter catches Enter on the
 * field and hands it to EDIT1KeyPress. That method either writes confirmado and mesa_destino into
 * the shared values and accepts, or does nothing for an empty or all-zero entry. Every other event
 * goes to the base filter, and showEvent puts focus back on the field each time the dialog
 * appears.
 */
#include "transf_mesa.h"

#include "convencoes.h"
#include "fontes.h"
#include "teclado.h"
#include "valores_compartilhados.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRegularExpressionValidator>

namespace {

constexpr QSize kTamanho{439, 265};

} // namespace

TfrmTransf_Mesa::TfrmTransf_Mesa(ValoresCompartilhados &valores, QWidget *parent)
    : DialogoToque(kCaption, kTitulo, kTamanho, parent, Faixa::Laranja), m_valores(valores)
{
    setObjectName(QStringLiteral("frmTransf_Mesa"));
    // The object names given below tie each widget to these rules; the last rule only applies if
    // the keypad's object name is tecladoNumerico.
    acrescentarEstilo(QStringLiteral(
        "QLabel#pnTitulo { color: white; background: #25282b; border-radius: 4px; }"
        "QLineEdit#EDIT1 { background: white; color: #102030; border: 2px solid #7a9cb8; border-radius: 4px; }"
        "QLineEdit#EDIT1:focus { border-color: #fec778; }"
        "QWidget#tecladoNumerico { background: #e4e7ea; border-radius: 6px; }"));
    QWidget *area = conteudo();

    pnTitulo = new QLabel(QStringLiteral("Número da Mesa/Vuvavir"), area);
    pnTitulo->setObjectName(QStringLiteral("pnTitulo"));
    pnTitulo->setGeometry(8, 10, 206, 40);
    pnTitulo->setFont(fonteTela(16, true));
    pnTitulo->setAlignment(Qt::AlignCenter);

    auto *figura = new QLabel(area);
    figura->setObjectName(QStringLiteral("Image1"));
    figura->setGeometry(8, 80, 48, 48);
    figura->setPixmap(QPixmap(QStringLiteral(":/imagens/comanda.png")));
    figura->setScaledContents(true);

    EDIT1 = new QLineEdit(area);
    EDIT1->setObjectName(QStringLiteral("EDIT1"));
    EDIT1->setGeometry(62, 72, 152, 64);
    EDIT1->setFont(fonteTela(34, true));
    EDIT1->setAlignment(Qt::AlignCenter);
    // Whole numbers only; nine digits always fit the number column.
    EDIT1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), EDIT1));
    // The filter sees Enter before the line edit does, which lets this dialog decide what Enter
    // means.
    EDIT1->installEventFilter(this);

    teclado = new TecladoToque(TecladoToque::Layout::Numerico, area);
    teclado->setGeometry(222, 4, 211, 217);

    EDIT1->setFocus();
}

void TfrmTransf_Mesa::EDIT1KeyPress()
{
    // Digits only (the validator), so the value is 0 exactly when every
    // digit is 0 or there is none.
    const QString texto = EDIT1->text();
    // Example: "000" has three zeros in three characters, so nothing happens. "007" has two zeros
    // in three, so it passes, and mesa_destino gets "007" as typed, with its leading zeros kept.
    if (texto.isEmpty() || texto.count(QLatin1Char('0')) == texto.size())
        return;
    m_valores.confirmado = true;
    m_valores.mesa_destino = texto;
    accept();
}

bool TfrmTransf_Mesa::eventFilter(QObject *alvo, QEvent *evento)
{
    if (alvo == EDIT1 && ehTeclaEnter(evento)) {
        EDIT1KeyPress();
        // Returning true consumes the key, so the event goes no further.
        return true;
    }
    return DialogoToque::eventFilter(alvo, evento);
}

void TfrmTransf_Mesa::showEvent(QShowEvent *evento)
{
    DialogoToque::showEvent(evento);
    // The base showEvent runs first; focus then returns to the field, so digits typed at once land
    // there on every show.
    EDIT1->setFocus();
}
