#pragma once

// The weighing dialog. Not named balanca.h: that is the scale driver's
// header (src/devices), which the windows include by that name.

#include "dialogo_toque.h"
#include "leitura_peso.h"

#include <QPointer>
#include <QTimer>

class Balanca;
class BotaoGlow;
class EditNumerico;
class QFrame;

// Weighing ("Quantidade por PESO"): activates the scale on showing, reads it
// every 100 ms and shows each reading, as a weight with three decimals or in
// words when the scale gives no weight. "Ok" takes the weight shown; the
// close button of the strip, Esc or a failed reading take nothing. The scale
// is deactivated on every way out.
//
// Readings wait on the port, never on the window: a tick that comes while
// one is under way starts nothing, and "Ok" and the close button answer at
// once even while a silent scale runs out its time-out.
class TfrmBalanca : public DialogoToque
{
    Q_OBJECT

public:
    TfrmBalanca(Balanca &balanca, int timeoutMs, QWidget *parent = nullptr);
    ~TfrmBalanca() override;

    static inline const QString kTitulo = QStringLiteral("Quantidade por PESO");
    static inline const QString kCaptionMensagem = QStringLiteral("Balança");
    static inline const QString kFalhaLeitura = QStringLiteral("Não foi possível realizar a leitura do peso.");
    static inline const QString kSemBalanca =
        QStringLiteral("Nenhuma balança está configurada neste terminal.\n"
                       "Informe o modelo, a porta e o tempo de leitura na seção [Balanca] do arquivo CFG/cfg.ini.");

    // The weighing of the main window ("Balança", F10): with no scale
    // configured (model 0) says so and shows nothing; otherwise shows the
    // dialog modally over janela and, when "Ok" closed it, puts the weight
    // shown into ed_qtde (0 when the scale gave none). Returns whether "Ok"
    // closed it. The focus afterwards is the caller's.
    static bool pesar(Balanca &balanca, int timeoutMs, EditNumerico *ed_qtde, QWidget *janela);

    // What a reading looks like in ed_peso.
    static QString textoDaLeitura(const LeituraPeso &leitura);

    // The weight "Ok" takes: the one shown, 0 while words are shown.
    double pesoMostrado() const { return m_pesoMostrado; }

    QFrame *pn_peso = nullptr;
    EditNumerico *ed_peso = nullptr;
    BotaoGlow *BT_OK = nullptr;
    QTimer timer_balanca;

protected:
    void showEvent(QShowEvent *evento) override;
    void done(int resultado) override;
    void fecharPeloTitulo() override;

private:
    void FormShow();
    void timer_balancaTimer();
    void BT_OKClick();
    void AdvMetroButton3Click();
    void mostrarLeitura(const LeituraPeso &leitura);
    void leituraFalhou(const QString &motivo);
    // palavras: a state in words, not a weight.
    void mostrarTexto(const QString &texto, bool palavras);

    // Watched: the data module that owns the scale may go first when the
    // main window is torn down with the dialog open.
    QPointer<Balanca> m_balanca;
    int m_timeout;
    double m_pesoMostrado = 0.0;
    bool m_mostrado = false;
    bool m_palavras = false;
};
