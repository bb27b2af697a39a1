/*
 * Builds the note dialog: a product label, a one-line field limited to largura characters, a
 * confirm button, a counter, a warning line, a grid of quick-note buttons and a full on-screen
 * keyboard. Text reaches the field by typing, the keyboard or acrescentar; the counter follows
 * every change through textChanged. avisarLimite explains a refusal both when a quick note would
 * overflow and when a printable key is pressed on a full field. confirmar stores the trimmed text
 * and accepts, and Enter in the field reaches it through the event filter.
 */
#include "observacao_item.h"

#include "botao_glow.h"
#include "convencoes.h"
#include "fontes.h"
#include "teclado.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

// Fixed dialog size; the keyboard's width is derived from it.
constexpr QSize kTamanho{840, 724};
// The i-th quick note goes to row i / 6, column i % 6: the eighth note (index 7) lands on row 1,
// column 1.
constexpr int kColunasNotas = 6;

// The dialog gives its field the focus as a Tab would, which selects the
// whole text: the next key would wipe the note being added to. Typing goes
// after the note instead.
class CampoObservacao : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent *evento) override
    {
        QLineEdit::focusInEvent(evento);
        // Only a Tab-style focus with a selection is changed; a mouse click keeps the caret where
        // it was put.
        if (evento->reason() == Qt::TabFocusReason && hasSelectedText()) {
            deselect();
            // end(false) moves the caret after the last character without selecting anything.
            end(false);
        }
    }
};

} // namespace

TfrmObservacao::TfrmObservacao(const QString &produto, const QString &atual, const QStringList &notasRapidas, int largura,
                               QWidget *parent)
    : DialogoToque(kTitulo, kTitulo, kTamanho, parent), m_observacao(atual)
{
    setObjectName(QStringLiteral("frmObservacao"));
    acrescentarEstilo(QStringLiteral(
        "QLabel { color: white; }"
        "QLabel#lb_produto { color: #fec778; }"
        "QLabel#lb_aviso { color: #ff8a80; }"
        "QLineEdit { background: white; color: #102030; border: 2px solid #7a9cb8; border-radius: 4px; padding: 0 6px; }"
        "QLineEdit:focus { border-color: #fec778; }"));
    QWidget *area = conteudo();

    lb_produto = new QLabel(produto, area);
    lb_produto->setObjectName(QStringLiteral("lb_produto"));
    lb_produto->setGeometry(14, 8, 812, 36);
    lb_produto->setFont(fonteTela(24, true));

    ed_observacao = new CampoObservacao(area);
    ed_observacao->setObjectName(QStringLiteral("ed_observacao"));
    ed_observacao->setGeometry(14, 52, 600, 54);
    ed_observacao->setFont(fonteTela(22, true));
    // Longer text is refused as it is typed, never cut when stored.
    ed_observacao->setMaxLength(largura);
    // The loaded note is shown up to largura characters.
    ed_observacao->setText(atual.left(largura));
    // The filter lets the dialog see Enter and keys pressed on a full field before the field
    // handles them.
    ed_observacao->installEventFilter(this);
    connect(ed_observacao, &QLineEdit::textChanged, this, [this] { atualizarContador(); });

    bt_confirmar = new BotaoGlow(QStringLiteral("Confirmar"), area);
    bt_confirmar->setObjectName(QStringLiteral("bt_confirmar"));
    bt_confirmar->setGeometry(626, 48, 200, 62);
    bt_confirmar->setFont(fonteTela(18, true));
    bt_confirmar->setFocusPolicy(Qt::NoFocus); // the field keeps the keyboard
    bt_confirmar->setAutoDefault(false);
    connect(bt_confirmar, &QPushButton::clicked, this, [this] { confirmar(); });

    lb_contador = new QLabel(area);
    lb_contador->setObjectName(QStringLiteral("lb_contador"));
    lb_contador->setGeometry(494, 110, 120, 24);
    lb_contador->setFont(fonteTela(14));
    lb_contador->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    lb_aviso = new QLabel(area);
    lb_aviso->setObjectName(QStringLiteral("lb_aviso"));
    lb_aviso->setGeometry(14, 110, 476, 24);
    lb_aviso->setFont(fonteTela(15, true));

    auto *painelNotas = new QWidget(area);
    painelNotas->setObjectName(QStringLiteral("pnNotas"));
    painelNotas->setGeometry(10, 138, 820, 180);
    auto *grade = new QGridLayout(painelNotas);
    grade->setContentsMargins(4, 4, 4, 4);
    grade->setSpacing(6);
    for (const QString &nota : notasRapidas) {
        auto *b = new TeclaToque(nota, 0, nota, painelNotas);
        b->setObjectName(QStringLiteral("bt_nota"));
        b->setDestaque(true);
        // nota is captured by value, so each button adds its own text after the loop's variable is
        // gone.
        connect(b, &QPushButton::clicked, this, [this, nota] { acrescentar(nota); });
        // notas.size() is read before the append, so it is the new button's index in the grid.
        grade->addWidget(b, int(notas.size()) / kColunasNotas, int(notas.size()) % kColunasNotas);
        notas.append(b);
    }
    for (int c = 0; c < kColunasNotas; ++c)
        grade->setColumnStretch(c, 1);
    // Rows keep their height when the file offers few notes.
    for (int r = 0; r < 4; ++r)
        grade->setRowMinimumHeight(r, 38);

    teclado = new TecladoToque(TecladoToque::Layout::Completo, area);
    teclado->setGeometry(4, 322, kTamanho.width() - 8, 338);

    // The counter is filled before any edit, e.g. "12/40" for a loaded note of 12 characters and a
    // limit of 40.
    atualizarContador();
    ed_observacao->setFocus();
}

void TfrmObservacao::atualizarContador()
{
    lb_contador->setText(QStringLiteral("%1/%2").arg(ed_observacao->text().size()).arg(ed_observacao->maxLength()));
    // The warning stays while the field is full and is cleared as soon as a character is removed.
    if (ed_observacao->text().size() < ed_observacao->maxLength())
        lb_aviso->clear();
}

void TfrmObservacao::avisarLimite()
{
    lb_aviso->setText(QStringLiteral("Cabem no máximo %1 caracteres.").arg(ed_observacao->maxLength()));
}

void TfrmObservacao::acrescentar(const QString &nota)
{
    // Trimmed first, so trailing blanks do not sit before the separator: "SEM CEBOLA " plus "BEM
    // PASSADO" gives "SEM CEBOLA, BEM PASSADO", 23 characters; with a limit of 20 it is refused
    // and the field is left unchanged.
    const QString atual = ed_observacao->text().trimmed();
    const QString novo = atual.isEmpty() ? nota : atual + QStringLiteral(", ") + nota;
    if (novo.size() > ed_observacao->maxLength()) {
        avisarLimite();
        return;
    }
    ed_observacao->setText(novo);
    ed_observacao->setFocus();
}

void TfrmObservacao::confirmar()
{
    // Stored trimmed: a note of blanks only becomes empty, which means no note.
    m_observacao = ed_observacao->text().trimmed();
    accept();
}

bool TfrmObservacao::eventFilter(QObject *alvo, QEvent *evento)
{
    if (alvo == ed_observacao && evento->type() == QEvent::KeyPress) {
        if (ehTeclaEnter(evento)) {
            confirmar();
            // The key is consumed, so the field does not also handle it.
            return true;
        }
        // A letter that no longer fits is refused by the field; say why.
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        // Warns only for printable text with no selection on a full field: a selection would be
        // replaced, so the key could still fit. The field itself refuses the character.
        if (!tecla->text().isEmpty() && tecla->text().at(0).isPrint() && !ed_observacao->hasSelectedText()
            && ed_observacao->text().size() >= ed_observacao->maxLength())
            avisarLimite();
    }
    // Every other event goes on to the base dialog's filter.
    return DialogoToque::eventFilter(alvo, evento);
}

void TfrmObservacao::showEvent(QShowEvent *evento)
{
    DialogoToque::showEvent(evento);
    // Each time the dialog is shown the field takes the focus with the caret after the note.
    ed_observacao->setFocus();
    ed_observacao->end(false);
}
