// Builds the main window's widgets at their design places (1391 x 894); the
// proportional scaler takes them to the real screen size.
#include "principal.h"

#include "botao_glow.h"
#include "fontes.h"
#include "edit_numerico.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>

namespace {

// Every label is placed by absolute geometry in design coordinates, takes its font from fonteTela
// with the given pixel size and bold flag, and is owned by its parent widget, which deletes it.
QLabel *rotulo(QWidget *pai, const QString &texto, const QRect &g, int pixels, bool negrito = false,
               Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *l = new QLabel(texto, pai);
    l->setGeometry(g);
    l->setFont(fonteTela(pixels, negrito));
    l->setAlignment(alinhamento);
    return l;
}

// Plain text fields all share the 18-pixel regular font. The object name set here is what the
// window's style sheet can match.
QLineEdit *campo(QWidget *pai, const char *nome, const QRect &g)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setGeometry(g);
    e->setFont(fonteTela(18));
    return e;
}

// Bold only above 20 pixels: the default 18 of the entry fields stays regular, while the 40 of the
// grand total is bold.
EditNumerico *numerico(QWidget *pai, const char *nome, int decimais, const QRect &g, int pixels = 18)
{
    auto *e = new EditNumerico(decimais, pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setGeometry(g);
    e->setFont(fonteTela(pixels, pixels > 20));
    return e;
}

// Every function button gets tag 99 and a bold 15 font. When an icon path is given it is loaded
// from resources; a null path leaves the button text-only.
BotaoGlow *botaoFuncao(QWidget *pai, const char *nome, const QString &texto, const QRect &g, const char *icone = nullptr)
{
    auto *b = new BotaoGlow(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setTag(99);
    b->setGeometry(g);
    b->setFont(fonteTela(15, true));
    if (icone)
        b->setImagem(QPixmap(QString::fromLatin1(icone)));
    return b;
}

} // namespace

// The painel property is what the window's style sheet matches to give a frame its dark, rounded
// look. The header spans the full panel width over its top 28 units, and its cabecalho property
// gives it the blue band.
QFrame *TfrmPrincipal::painel(const QString &nome, const QString &titulo, const QRect &geometria)
{
    auto *p = new QFrame(this);
    p->setObjectName(nome);
    p->setGeometry(geometria);
    p->setProperty("painel", true);
    auto *cabecalho = rotulo(p, titulo, QRect(0, 0, geometria.width(), 28), 15, true, Qt::AlignCenter);
    cabecalho->setProperty("cabecalho", true);
    return p;
}

// The window starts at the design size. The white palette with autofill paints the window
// background. The one style sheet set on the window cascades to every child built afterwards.
void TfrmPrincipal::montarTela()
{
    setObjectName(QStringLiteral("frmPrincipal"));
    resize(kTamanhoDesenho);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // These rules key on the painel and cabecalho properties and on object names, so a widget
    // renamed or unmarked elsewhere loses its look.
    setStyleSheet(QStringLiteral(
        "QFrame[painel=\"true\"] { background: rgba(12, 30, 48, 215); border: 1px solid #3b5d7a; border-radius: 6px; }"
        "QFrame[painel=\"true\"]:disabled { background: rgba(40, 48, 56, 200); }"
        "QFrame[painel=\"true\"] QLabel { color: white; background: transparent; border: none; }"
        "QLabel[cabecalho=\"true\"] { background: #136f96; border-top-left-radius: 6px; border-top-right-radius: 6px; }"
        "QLineEdit { background: white; color: #102030; border: 1px solid #7a9cb8; border-radius: 3px; padding: 0 4px; }"
        "QLineEdit:disabled { background: #d9dee3; color: #506070; }"
        "QFrame#pnTitulo { background: #10202f; }"
        "QFrame#pnTitulo QLabel { color: white; }"
        "QPushButton#AdvMetroButton1, QPushButton#AdvMetroButton2 { color: white; background: transparent; border: none; }"
        "QPushButton#AdvMetroButton1:hover { background: #2b4257; }"
        "QPushButton#AdvMetroButton2:hover { background: #c42b1c; }"));

    // The picture fills everything below the 59-high title strip (59 + 835 = 894, the design
    // height). It is lowered so the panels built after it stay above it.
    auto *fundo = new QLabel(this);
    fundo->setObjectName(QStringLiteral("imgFundo"));
    fundo->setGeometry(0, 59, 1391, 835);
    fundo->setPixmap(QPixmap(QStringLiteral(":/imagens/fundo.png")));
    fundo->setScaledContents(true);
    fundo->lower();

    // Each builder assigns the member widgets and actions that later code connects to, so all of
    // them must run before any connection is made.
    montarTitulo();
    montarAtalhos();
    montarLancamento();
    montarAtendimento();
    montarAcoesMesa();
    montarTotal();
    montarMenu();
}

void TfrmPrincipal::montarTitulo()
{
    // The strip spans the full design width. The two 60-wide caption buttons end exactly at its
    // right edge (1271 + 60 = 1331, 1331 + 60 = 1391).
    auto *strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("pnTitulo"));
    strip->setGeometry(0, 0, 1391, 59);
    auto *icone = new QLabel(strip);
    icone->setObjectName(QStringLiteral("imgIcone"));
    icone->setGeometry(12, 13, 32, 32);
    icone->setPixmap(QPixmap(QStringLiteral(":/imagens/icone.png")));
    icone->setScaledContents(true);
    lbTitulo = rotulo(strip, kTituloDesenho, QRect(56, 0, 1180, 59), 18, true);
    lbTitulo->setObjectName(QStringLiteral("lbTitulo"));

    // The minimize and close buttons take no focus, so clicking them leaves the focus where the
    // waiter was.
    AdvMetroButton1 = new QPushButton(QStringLiteral("\u2014"), strip);
    AdvMetroButton1->setObjectName(QStringLiteral("AdvMetroButton1"));
    AdvMetroButton1->setGeometry(1271, 0, 60, 59);
    AdvMetroButton1->setFont(fonteTela(20, true));
    AdvMetroButton1->setToolTip(QStringLiteral("Minimizar"));
    AdvMetroButton1->setFocusPolicy(Qt::NoFocus);
    AdvMetroButton2 = new QPushButton(QStringLiteral("\u2715"), strip);
    AdvMetroButton2->setObjectName(QStringLiteral("AdvMetroButton2"));
    AdvMetroButton2->setGeometry(1331, 0, 60, 59);
    AdvMetroButton2->setFont(fonteTela(20, true));
    AdvMetroButton2->setToolTip(QStringLiteral("Fechar"));
    AdvMetroButton2->setFocusPolicy(Qt::NoFocus);
}

void TfrmPrincipal::montarAtalhos()
{
    // The shortcut legend is fixed text and is not read from the menu actions: a key changed in
    // montarMenu must also be changed here.
    QFrame *p = painel(QStringLiteral("pnAtalhos"), QStringLiteral("TECLAS DE ATALHO"), QRect(1106, 440, 285, 168));
    const QString linhas[] = {QStringLiteral("F2 - Procurar produtos"), QStringLiteral("F5 - Adiciona mas comandas"),
                              QStringLiteral("F6 - Consumo da Mesa"), QStringLiteral("F7 - Observação do Item"),
                              QStringLiteral("F10 - Acionar Balança"), QStringLiteral("F11 - Fecha Sistema")};
    int y = 32;
    for (const QString &linha : linhas) {
        rotulo(p, linha, QRect(14, y, 260, 22), 15, true);
        y += 22;
    }
}

void TfrmPrincipal::montarLancamento()
{
    // Only the panel and its editable widgets become members. The captions are throwaway labels
    // owned by the panel.
    pn_consumo = painel(QStringLiteral("pn_consumo"), QStringLiteral("Lançamento de Consumo"), QRect(1, 615, 504, 229));
    rotulo(pn_consumo, QStringLiteral("Produto"), QRect(10, 32, 120, 20), 14, true);
    ed_produto_codigo = campo(pn_consumo, "ed_produto_codigo", QRect(10, 54, 130, 34));
    ed_produto_nome = campo(pn_consumo, "ed_produto_nome", QRect(146, 54, 348, 34));
    rotulo(pn_consumo, QStringLiteral("Quantidade"), QRect(10, 94, 110, 20), 14, true);
    rotulo(pn_consumo, QStringLiteral("UN"), QRect(130, 94, 50, 20), 14, true);
    rotulo(pn_consumo, QStringLiteral("Unitário"), QRect(190, 94, 110, 20), 14, true);
    rotulo(pn_consumo, QStringLiteral("Total"), QRect(316, 94, 110, 20), 14, true);
    // Quantity, unit price and line total are built with 3 decimals, unlike the 2 of the grand
    // total.
    ed_qtde = numerico(pn_consumo, "ed_qtde", 3, QRect(10, 116, 114, 34));
    ed_unidade = campo(pn_consumo, "ed_unidade", QRect(130, 116, 54, 34));
    // The unit starts as UN, the same text the line gets back after a search that finds nothing.
    ed_unidade->setText(QStringLiteral("UN"));
    ed_unitario = numerico(pn_consumo, "ed_unitario", 3, QRect(190, 116, 120, 34));
    ed_total = numerico(pn_consumo, "ed_total", 3, QRect(316, 116, 178, 34));
    bt_balanca = botaoFuncao(pn_consumo, "bt_balanca", QStringLiteral("Balança"), QRect(10, 160, 150, 60), ":/imagens/balanca.png");
    bt_gravar_consumo = botaoFuncao(pn_consumo, "bt_gravar_consumo", QStringLiteral("Gravar"), QRect(172, 160, 150, 60), ":/imagens/gravar.png");
    btn_comand = botaoFuncao(pn_consumo, "btn_comand", QStringLiteral("Vuvavir"), QRect(334, 160, 160, 60), ":/imagens/comanda.png");
    // This button belongs to the window, not the panel. It is hidden at start and sits just above
    // the shortcut legend (380 + 56 = 436, while the legend starts at 440).
    bt_vuvavir = botaoFuncao(this, "bt_vuvavir", QStringLiteral("F5 - Vuvavirs Manuais"), QRect(1106, 380, 285, 56));
    bt_vuvavir->hide();
    // Both start disabled: with no product on the line there is nothing to weigh or record.
    bt_balanca->setEnabled(false);
    bt_gravar_consumo->setEnabled(false);

    // The note sits just above the entry panel, in the free band under the
    // table map, so no control of the panel moves.
    pn_observacao = new QFrame(this);
    pn_observacao->setObjectName(QStringLiteral("pn_observacao"));
    // 547 + 64 = 611 ends just above the entry panel at 615, with the same left edge and the same
    // 504 width.
    pn_observacao->setGeometry(1, 547, 504, 64);
    pn_observacao->setProperty("painel", true);
    bt_observacao = botaoFuncao(pn_observacao, "bt_observacao", QStringLiteral("Observação"), QRect(6, 5, 172, 54));
    bt_observacao->setFocusPolicy(Qt::NoFocus); // the focus stays where the waiter was
    bt_observacao->setEnabled(false);
    // The note wraps inside the label's 312 × 56 area. Its own style sheet overrides the white
    // colour the window's rules give panel labels.
    lb_observacao = rotulo(pn_observacao, QString(), QRect(186, 4, 312, 56), 14, true);
    lb_observacao->setObjectName(QStringLiteral("lb_observacao"));
    lb_observacao->setWordWrap(true);
    lb_observacao->setStyleSheet(QStringLiteral("QLabel { color: #fec778; }"));
}

void TfrmPrincipal::montarAtendimento()
{
    QFrame *p = painel(QStringLiteral("pnAtendimento"), QStringLiteral("Informações de Atendimento"), QRect(504, 615, 355, 229));
    rotulo(p, QStringLiteral("Mesa"), QRect(10, 34, 100, 20), 14, true, Qt::AlignCenter);
    // Only the value labels become members. They start as placeholders: ---, .. and empty for date
    // and time.
    lb_mesa = rotulo(p, QStringLiteral("---"), QRect(10, 56, 100, 58), 40, true, Qt::AlignCenter);
    lb_mesa->setObjectName(QStringLiteral("lb_mesa"));
    rotulo(p, QStringLiteral("Garçon / Atendente"), QRect(122, 34, 224, 20), 14, true);
    lb_funci = rotulo(p, QStringLiteral(".."), QRect(122, 56, 224, 30), 18);
    lb_funci->setObjectName(QStringLiteral("lb_funci"));
    rotulo(p, QStringLiteral("Data"), QRect(122, 122, 110, 20), 14, true);
    lb_data = rotulo(p, QString(), QRect(122, 144, 110, 30), 18);
    lb_data->setObjectName(QStringLiteral("lb_data"));
    rotulo(p, QStringLiteral("Hóra"), QRect(240, 122, 106, 20), 14, true);
    lb_hora = rotulo(p, QString(), QRect(240, 144, 106, 30), 18);
    lb_hora->setObjectName(QStringLiteral("lb_hora"));
}

void TfrmPrincipal::montarAcoesMesa()
{
    // Two large buttons, each 86 high, are stacked at y 38 and 132, leaving 8 units between them.
    pn_mesa = painel(QStringLiteral("pn_mesa"), QStringLiteral("Consumo"), QRect(859, 615, 217, 229));
    bt_consumo = botaoFuncao(pn_mesa, "bt_consumo", QStringLiteral("Consumo"), QRect(14, 38, 189, 86), ":/imagens/consumo.png");
    bt_cancelar = botaoFuncao(pn_mesa, "bt_cancelar", QStringLiteral("Cancelar"), QRect(14, 132, 189, 86), ":/imagens/cancelar.png");
}

void TfrmPrincipal::montarTotal()
{
    QFrame *p = painel(QStringLiteral("pnTotal"), QStringLiteral("TOTAL"), QRect(1077, 614, 315, 230));
    rotulo(p, QStringLiteral("R$"), QRect(12, 90, 56, 60), 34, true);
    // The grand total is read-only and takes no focus, so Tab never lands on it. The entry code
    // adds each recorded line to it.
    ed_total_vuvavir = numerico(p, "ed_total_vuvavir", 2, QRect(70, 86, 232, 66), 40);
    ed_total_vuvavir->setReadOnly(true);
    ed_total_vuvavir->setFocusPolicy(Qt::NoFocus);
}

void TfrmPrincipal::montarMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Each action is put both in the popup menu and on the window itself, which lets its key work
    // without the menu being open. The action is returned so it can be stored in a member for
    // later connections.
    auto item = [this](const char *nome, const QString &texto, Qt::Key tecla) {
        QAction *a = PopupMenu1->addAction(texto);
        a->setObjectName(QString::fromLatin1(nome));
        a->setShortcut(QKeySequence(tecla));
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a); // keys act while this window has the focus
        return a;
    };
    // Separators only group the popup's entries; they do not change which keys are bound.
    Mess1 = item("Mess1", QStringLiteral("Mesas"), Qt::Key_F1);
    C1 = item("C1", QStringLiteral("Consulta Produtos"), Qt::Key_F2);
    PopupMenu1->addSeparator();
    Vuvavir1 = item("Vuvavir1", QStringLiteral("Vuvavir"), Qt::Key_F5);
    PopupMenu1->addSeparator();
    Consumo1 = item("Consumo1", QStringLiteral("Consumo"), Qt::Key_F6);
    Observacao1 = item("Observacao1", QStringLiteral("Observação"), Qt::Key_F7);
    PopupMenu1->addSeparator();
    Balana1 = item("Balana1", QStringLiteral("Balança"), Qt::Key_F10);
    S1 = item("S1", QStringLiteral("Sair"), Qt::Key_F11);
}
