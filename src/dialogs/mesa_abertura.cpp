/*
 * Builds the table-opening dialog: the number shown read-only, a staff code field with the name
 * found beside it, a "Confirmar" button and a numeric touch keyboard. Enter in the code field is
 * caught by the event filter, which pads the code with zerarcodigo and looks it up through
 * tomarAtendente. tomarAtendente either writes cod_funci and nome_funci into the shared values or
 * reports the miss and clears both fields. "Confirmar" repeats the lookup on the field as it
 * stands and only then sets confirmado and accepts. The hidden attendant list is filled once, on
 * the first show.
 */
#include "mesa_abertura.h"

#include "loja.h"

#include "botao_glow.h"
#include "convencoes.h"
#include "conversoes.h"
#include "fontes.h"
#include "guarda.h"
#include "mensagens.h"
#include "teclado.h"
#include "valores_compartilhados.h"

#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>

namespace {

// Design size handed to DialogoToque.
constexpr QSize kTamanho{620, 430};

// A caption in 16 px bold; callers do not keep the pointer, the parent owns it.
QLabel *rotulo(QWidget *pai, const QString &texto, const QRect &g)
{
    auto *l = new QLabel(texto, pai);
    l->setGeometry(g);
    l->setFont(fonteTela(16, true));
    return l;
}

// A centred 24 px bold entry; the object name lets the stylesheet and lookups by name find it.
QLineEdit *campo(QWidget *pai, const char *nome, const QRect &g)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setGeometry(g);
    e->setFont(fonteTela(24, true));
    e->setAlignment(Qt::AlignCenter);
    return e;
}

} // namespace

Tfrmmesa_abertura::Tfrmmesa_abertura(Loja &loja, ValoresCompartilhados &valores, const QString &numero, QWidget *parent)
    : DialogoToque(kTitulo, kTitulo, kTamanho, parent), m_loja(loja), m_valores(valores)
{
    setObjectName(QStringLiteral("frmmesa_abertura"));
    // lb_mesa gets its amber colour through the object name set below, and the read-only rule
    // greys Edit2.
    acrescentarEstilo(QStringLiteral(
        "QGroupBox { color: white; border: 1px solid #7a8a98; border-radius: 6px; margin-top: 14px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; }"
        "QLabel { color: white; }"
        "QLabel#lb_mesa { color: #fec778; }"
        "QLineEdit { background: white; color: #102030; border: 2px solid #7a9cb8; border-radius: 4px; }"
        "QLineEdit:focus { border-color: #fec778; }"
        "QLineEdit:read-only { background: #e4e7ea; }"
        "QWidget#tecladoNumerico { background: #2c2f32; border-radius: 6px; }"));
    QWidget *area = conteudo();

    auto *grupoNumero = new QGroupBox(QStringLiteral("Número"), area);
    grupoNumero->setGeometry(14, 8, 300, 96);
    grupoNumero->setFont(fonteTela(15, true));
    lb_mesa = new QLabel(numero, grupoNumero);
    lb_mesa->setObjectName(QStringLiteral("lb_mesa"));
    lb_mesa->setGeometry(10, 22, 280, 66);
    lb_mesa->setFont(fonteTela(44, true));
    lb_mesa->setAlignment(Qt::AlignCenter);

    auto *grupoFunci = new QGroupBox(QStringLiteral("Garçon / Atendente"), area);
    grupoFunci->setGeometry(14, 112, 300, 160);
    grupoFunci->setFont(fonteTela(15, true));
    rotulo(grupoFunci, QStringLiteral("Código"), QRect(12, 24, 120, 22));
    Edit1 = campo(grupoFunci, "Edit1", QRect(12, 46, 276, 44));
    rotulo(grupoFunci, QStringLiteral("Nome"), QRect(12, 92, 120, 22));
    Edit2 = campo(grupoFunci, "Edit2", QRect(12, 112, 276, 40));
    Edit2->setFont(fonteTela(18, true));
    // It only shows the name found; the focus road is code, "Confirmar".
    Edit2->setReadOnly(true);
    Edit2->setFocusPolicy(Qt::NoFocus);
    // Enter in the code field must reach eventFilter before the line edit or the dialog acts on
    // it.
    Edit1->installEventFilter(this);

    bt_confirmar = new BotaoGlow(QStringLiteral("Confirmar"), area);
    bt_confirmar->setObjectName(QStringLiteral("bt_confirmar"));
    bt_confirmar->setGeometry(64, 284, 200, 80);
    bt_confirmar->setFont(fonteTela(18, true));
    bt_confirmar->setImagem(QPixmap(QStringLiteral(":/imagens/gravar.png")));
    // Not auto-default, so an Enter meant for the code field does not press this button through
    // the dialog.
    bt_confirmar->setAutoDefault(false);
    connect(bt_confirmar, &QPushButton::clicked, this, guardado(this, &Tfrmmesa_abertura::bt_confirmarClick));

    teclado = new TecladoToque(TecladoToque::Layout::Numerico, area);
    teclado->setGeometry(330, 8, 276, 356);

    lista_atendentes = new QListWidget(area);
    lista_atendentes->setObjectName(QStringLiteral("lista_atendentes"));
    // Filled from the store on the first show, never displayed.
    lista_atendentes->hide();

    PopupMenu1 = new QMenu(this);
    Cancelar1 = PopupMenu1->addAction(QStringLiteral("Cancelar"));
    Cancelar1->setObjectName(QStringLiteral("Cancelar1"));
    // As a window shortcut added to the dialog, Esc rejects without the menu being open.
    Cancelar1->setShortcut(QKeySequence(Qt::Key_Escape));
    Cancelar1->setShortcutContext(Qt::WindowShortcut);
    addAction(Cancelar1);
    connect(Cancelar1, &QAction::triggered, this, &QDialog::reject);

    setTabOrder(Edit1, bt_confirmar);
}

void Tfrmmesa_abertura::showEvent(QShowEvent *evento)
{
    DialogoToque::showEvent(evento);
    // The flag keeps later shows from adding the attendants a second time.
    if (!m_listaCarregada) {
        m_listaCarregada = true;
        guardar(this, [this] {
            for (const Funcionario &f : m_loja.atendentes())
                lista_atendentes->addItem(f.codigo + QStringLiteral(" - ") + f.nome);
        });
    }
    // Each show starts at the code field.
    Edit1->setFocus();
}

void Tfrmmesa_abertura::contextMenuEvent(QContextMenuEvent *evento)
{
    PopupMenu1->popup(evento->globalPos());
}

void Tfrmmesa_abertura::Edit1KeyPress()
{
    // The padded text replaces what was typed, so the lookup and a later "Confirmar" both see the
    // padded code.
    Edit1->setText(zerarcodigo(Edit1->text(), 6));
    if (!tomarAtendente())
        return;
    // tomarAtendente has just put the found name into the shared values.
    Edit2->setText(m_valores.nome_funci);
    // Only the focus moves; confirmado stays untouched until "Confirmar".
    bt_confirmar->setFocus();
}

bool Tfrmmesa_abertura::tomarAtendente()
{
    // The field's text is looked up as it stands, padded or not.
    const std::optional<Funcionario> f =
        m_loja.funcionario(Edit1->text());
    // On a miss the shared values keep what they had; only the fields are cleared.
    if (!f) {
        Mensagens::erro(this, QStringLiteral("Funcionário não localizado!"));
        Edit1->setFocus();
        Edit1->clear();
        Edit2->clear();
        return false;
    }
    // The stored code is kept, which may differ from the typed text.
    m_valores.cod_funci = f->codigo;
    m_valores.nome_funci = f->nome;
    return true;
}

void Tfrmmesa_abertura::bt_confirmarClick()
{
    // An empty field gets its own message instead of a failed lookup.
    if (Edit1->text().isEmpty()) {
        Mensagens::erro(this, QStringLiteral("Favor informar o atendente!"));
        Edit1->setFocus();
        return;
    }
    if (!tomarAtendente())
        return;
    // The only place this dialog sets confirmado.
    m_valores.confirmado = true;
    accept();
}

bool Tfrmmesa_abertura::eventFilter(QObject *alvo, QEvent *evento)
{
    // Returning true swallows the Enter so neither the line edit nor the dialog's default handling
    // sees it.
    if (alvo == Edit1 && ehTeclaEnter(evento)) {
        guardar(this, [this] { Edit1KeyPress(); });
        return true;
    }
    return DialogoToque::eventFilter(alvo, evento);
}
