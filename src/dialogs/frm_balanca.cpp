#include "frm_balanca.h"

#include "balanca.h"
#include "botao_glow.h"
#include "edit_numerico.h"
#include "erro_balanca.h"
#include "fontes.h"
#include "mensagens.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLocale>
#include <QPointer>

namespace {

constexpr QSize kTamanho{459, 199};
constexpr QRect kCampo{12, 10, 435, 66}; // ed_peso, inside pn_peso
constexpr int kFontePeso = 44;

// On the field itself: the dialog's rules do not reach a field whose panel
// is disabled, and it would be drawn greyed out. Words are shown in another
// colour than weights, so that neither is read as the other at a glance.
QString estiloCampo(bool palavras)
{
    return QStringLiteral("background: white; color: %1; border: 2px solid #7a9cb8; border-radius: 4px;")
        .arg(palavras ? QStringLiteral("#b0461a") : QStringLiteral("#102030"));
}

} // namespace

TfrmBalanca::TfrmBalanca(Balanca &balanca, int timeoutMs, QWidget *parent)
    : DialogoToque(kTitulo, kTitulo, kTamanho, parent, Faixa::Laranja), m_balanca(&balanca), m_timeout(timeoutMs)
{
    setObjectName(QStringLiteral("frmBalanca"));

    // A disabled panel: the operator can neither focus nor type in the field.
    pn_peso = new QFrame(conteudo());
    pn_peso->setObjectName(QStringLiteral("pn_peso"));
    pn_peso->setGeometry(0, 0, kTamanho.width(), kCampo.bottom() + 1);
    pn_peso->setEnabled(false);
    ed_peso = new EditNumerico(3, pn_peso);
    ed_peso->setObjectName(QStringLiteral("ed_peso"));
    ed_peso->setGeometry(kCampo);
    ed_peso->setFont(fonteTela(kFontePeso, true));
    ed_peso->setAlignment(Qt::AlignCenter);
    ed_peso->setReadOnly(true);

    BT_OK = new BotaoGlow(QStringLiteral("Ok"), conteudo());
    BT_OK->setObjectName(QStringLiteral("BT_OK"));
    BT_OK->setGeometry(154, 86, 151, 64);
    BT_OK->setFont(fonteTela(16, true));
    BT_OK->setImagem(QPixmap(QStringLiteral(":/imagens/gravar.png")));
    BT_OK->setAutoDefault(false);
    connect(BT_OK, &QPushButton::clicked, this, &TfrmBalanca::BT_OKClick);

    timer_balanca.setInterval(100);
    connect(&timer_balanca, &QTimer::timeout, this, &TfrmBalanca::timer_balancaTimer);
    connect(&balanca, &Balanca::pesoLido, this, &TfrmBalanca::mostrarLeitura);
    connect(&balanca, &Balanca::leituraFalhou, this, &TfrmBalanca::leituraFalhou);

    mostrarTexto(QStringLiteral("Aguardando a balança"), true);
}

TfrmBalanca::~TfrmBalanca()
{
    // Also when destroyed without closing (its owner went first).
    timer_balanca.stop();
    if (m_balanca)
        m_balanca->desativar();
}

bool TfrmBalanca::pesar(Balanca &balanca, int timeoutMs, EditNumerico *ed_qtde, QWidget *janela)
{
    if (balanca.modelo() == 0) {
        Mensagens::mostrar(janela, kCaptionMensagem, kSemBalanca, QMessageBox::Warning);
        return false;
    }
    // On the heap and watched: the owner may be destroyed while it is open.
    QPointer<TfrmBalanca> dialogo = new TfrmBalanca(balanca, timeoutMs, janela);
    const bool ok = dialogo->exec() == QDialog::Accepted;
    if (!dialogo)
        return false;
    const double peso = dialogo->pesoMostrado();
    delete dialogo;
    if (ok)
        ed_qtde->setValor(peso);
    return ok;
}

QString TfrmBalanca::textoDaLeitura(const LeituraPeso &leitura)
{
    using S = LeituraPeso::Situacao;
    switch (leitura.situacao) {
    case S::Estavel:
        return QLocale().toString(leitura.kg, 'f', 3);
    case S::Instavel:
        return QStringLiteral("Peso instável");
    case S::Negativo:
        return QStringLiteral("Peso negativo");
    case S::Sobrecarga:
        return QStringLiteral("Sobrecarga");
    case S::SemResposta:
        return QStringLiteral("Sem resposta da balança");
    case S::Invalida:
        break;
    }
    return QStringLiteral("Leitura inválida");
}

void TfrmBalanca::showEvent(QShowEvent *evento)
{
    DialogoToque::showEvent(evento);
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

void TfrmBalanca::FormShow()
{
    // An activation error is not reported here: the first reading tries
    // again and reports it.
    try {
        if (m_balanca)
            m_balanca->ativar();
    } catch (const ErroBalanca &) {
    }
    timer_balanca.start();
    BT_OK->setFocus();
}

void TfrmBalanca::timer_balancaTimer()
{
    if (!m_balanca || m_balanca->lendo())
        return; // never a second reading inside the first
    m_balanca->iniciarLeitura(m_timeout);
}

void TfrmBalanca::mostrarLeitura(const LeituraPeso &leitura)
{
    if (!timer_balanca.isActive())
        return; // closing
    m_pesoMostrado = leitura.valida() ? leitura.kg : 0.0;
    mostrarTexto(textoDaLeitura(leitura), !leitura.valida());
}

void TfrmBalanca::leituraFalhou(const QString &motivo)
{
    if (!timer_balanca.isActive())
        return;
    timer_balanca.stop();
    Q_UNUSED(motivo); // the scale driver has logged it
    Mensagens::mostrar(this, kCaptionMensagem, kFalhaLeitura, QMessageBox::Critical);
    reject();
}

void TfrmBalanca::BT_OKClick()
{
    timer_balanca.stop();
    accept();
}

void TfrmBalanca::fecharPeloTitulo()
{
    AdvMetroButton3Click();
}

void TfrmBalanca::AdvMetroButton3Click()
{
    reject();
}

void TfrmBalanca::done(int resultado)
{
    // FormClose, whatever the way out.
    timer_balanca.stop();
    if (m_balanca)
        m_balanca->desativar();
    DialogoToque::done(resultado);
}

void TfrmBalanca::mostrarTexto(const QString &texto, bool palavras)
{
    if (m_palavras != palavras || ed_peso->styleSheet().isEmpty()) {
        m_palavras = palavras;
        ed_peso->setStyleSheet(estiloCampo(palavras));
    }
    // Weights at full size; words shrink until they fit the field.
    const double fator = double(ed_peso->width()) / kCampo.width();
    QFont fonte = ed_peso->font();
    int pixels = std::max(8, int(kFontePeso * fator));
    const int largura = ed_peso->width() - 24;
    fonte.setPixelSize(pixels);
    while (pixels > 8 && QFontMetrics(fonte).horizontalAdvance(texto) > largura)
        fonte.setPixelSize(--pixels);
    ed_peso->setFont(fonte);
    ed_peso->setText(texto);
}
