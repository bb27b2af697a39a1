#pragma once

#include "ambiente.h"
#include "valores_compartilhados.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class BotaoGlow;
class EditNumerico;
class EscalaProporcional;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QAction;
class TfrmModulo;

// The main window: table map and ordering screen. It owns the widgets and
// the order of the steps of each handler; the SQL lives in the stores.
class TfrmPrincipal : public QWidget
{
public:
    static inline const QString kTituloDesenho = QStringLiteral("Doredud Vuvavirs - Versão 1.0");
    static constexpr QSize kTamanhoDesenho{1391, 894};

    explicit TfrmPrincipal(AmbientePrincipal ambiente, QWidget *parent = nullptr);
    ~TfrmPrincipal() override;

    TfrmModulo *frmModulo() const { return m_modulo; }
    ValoresCompartilhados &valores() { return m_valores; }
    const AmbientePrincipal &ambiente() const { return m_ambiente; }

    static QString zerarcodigo(const QString &codigo, int qtde);

    // Start-up sequence, run when the window is first shown.
    void FormShow();
    void S1Click();
    void AdvMetroButton1Click();
    void AdvMetroButton2Click();
    void Mess1Click() {}

    // Table map.
    void qt_mesa();
    void resetarGrid();
    void pintarMesasAbertas();

protected:
    void showEvent(QShowEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;
    void contextMenuEvent(QContextMenuEvent *evento) override;

private:
    void montarTela();
    void montarTitulo();
    void montarAtalhos();
    void montarLancamento();
    void montarAtendimento();
    void montarAcoesMesa();
    void montarTotal();
    void montarMenu();
    QFrame *painel(const QString &nome, const QString &titulo, const QRect &geometria);
    void sequenciaMapa();
    void encerrarSemConfirmar();

    AmbientePrincipal m_ambiente;
    ValoresCompartilhados m_valores;
    QPointer<TfrmModulo> m_modulo;
    EscalaProporcional *m_escala = nullptr;
    bool m_mostrada = false;
    bool m_encerrando = false;

public:
    // Widgets, by the names the rest of the system knows them.
    QLabel *lbTitulo = nullptr;
    QPushButton *AdvMetroButton1 = nullptr;
    QPushButton *AdvMetroButton2 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Mess1 = nullptr;
    QAction *C1 = nullptr;
    QAction *Vuvavir1 = nullptr;
    QAction *Consumo1 = nullptr;
    QAction *Balana1 = nullptr;
    QAction *S1 = nullptr;
    QTimer timer_mesa_aberta;

    QFrame *pn_consumo = nullptr;
    QLineEdit *ed_produto_codigo = nullptr;
    QLineEdit *ed_produto_nome = nullptr;
    EditNumerico *ed_qtde = nullptr;
    QLineEdit *ed_unidade = nullptr;
    EditNumerico *ed_unitario = nullptr;
    EditNumerico *ed_total = nullptr;
    BotaoGlow *bt_balanca = nullptr;
    BotaoGlow *bt_gravar_consumo = nullptr;
    BotaoGlow *btn_comand = nullptr;

    QLabel *lb_mesa = nullptr;
    QLabel *lb_funci = nullptr;
    QLabel *lb_data = nullptr;
    QLabel *lb_hora = nullptr;

    QFrame *pn_mesa = nullptr;
    BotaoGlow *bt_consumo = nullptr;
    BotaoGlow *bt_cancelar = nullptr;

    EditNumerico *ed_total_vuvavir = nullptr;
};
