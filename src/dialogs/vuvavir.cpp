/*
 * Builds the pad-number dialog (a caption, a digits-only field and a numeric keypad) and hands an
 * accepted number to the callback given at construction. Enter in the field goes through
 * eventFilter to EDIT1KeyPress, run inside guardar. EDIT1KeyPress pads the number, writes it back,
 * calls aoInformar and accepts. If aoInformar throws, accept() is never reached and the dialog
 * stays open.
 */
#include "vuvavir.h"

#include "convencoes.h"
#include "conversoes.h"
#include "fontes.h"
#include "guarda.h"
#include "teclado.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {
constexpr QSize kTamanho{560, 400};
}

TfrmVuvavir::TfrmVuvavir(AoInformar aoInformar, QWidget *parent)
    : DialogoToque(QStringLiteral("Vuvavir"), QStringLiteral("Informe a Vuvavir"), kTamanho, parent), m_aoInformar(std::move(aoInformar))
{
    setObjectName(QStringLiteral("frmVuvavir"));
    acrescentarEstilo(QStringLiteral(
        "QLabel#lbCaption { color: white; background: #136f96; border-radius: 4px; }"
        "QLineEdit#EDIT1 { background: white; color: #102030; border: 2px solid #fec778; border-radius: 6px; }"
        "QWidget#tecladoNumerico { background: #2c2f32; border-radius: 6px; }"));
    QWidget *area = conteudo();

    lbCaption = new QLabel(QStringLiteral("Número da Vuvavir"), area);
    lbCaption->setObjectName(QStringLiteral("lbCaption"));
    lbCaption->setGeometry(14, 20, 238, 44);
    lbCaption->setFont(fonteTela(18, true));
    lbCaption->setAlignment(Qt::AlignCenter);

    EDIT1 = new QLineEdit(area);
    EDIT1->setObjectName(QStringLiteral("EDIT1"));
    EDIT1->setGeometry(14, 76, 238, 84);
    EDIT1->setFont(fonteTela(48, true));
    EDIT1->setAlignment(Qt::AlignCenter);
    // Whole numbers only; a pad number never needs more than six digits.
    EDIT1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), EDIT1));
    EDIT1->installEventFilter(this);

    teclado = new TecladoToque(TecladoToque::Layout::Numerico, area);
    teclado->setGeometry(268, 8, 278, 326);
}

void TfrmVuvavir::showEvent(QShowEvent *evento)
{
    DialogoToque::showEvent(evento);
    EDIT1->setFocus();
}

void TfrmVuvavir::EDIT1KeyPress()
{
    const QString texto = EDIT1->text();
    // Rejects anything textoParaInteiro turns into zero or less; for example "000" gives 0 and is
    // ignored.
    if (texto.isEmpty() || textoParaInteiro(texto) <= 0)
        return;
    // 7 becomes 007; 117 stays as it is.
    const QString numero = zerarcodigo(QString::number(textoParaInteiro(texto)), 3);
    // The field is written before the callback, so it already shows the exact text the callback
    // receives.
    EDIT1->setText(numero);
    // Passing this lets the callback parent any dialog it opens to this one.
    m_aoInformar(numero, this);
    // Reached only when aoInformar returns normally.
    accept();
}

bool TfrmVuvavir::eventFilter(QObject *alvo, QEvent *evento)
{
    if (alvo == EDIT1 && ehTeclaEnter(evento)) {
        // The work runs through guardar with this dialog as the widget; the key is consumed either
        // way.
        guardar(this, [this] { EDIT1KeyPress(); });
        return true;
    }
    return DialogoToque::eventFilter(alvo, evento);
}
