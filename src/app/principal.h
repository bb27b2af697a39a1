#pragma once

#include "ambiente.h"
#include "gravacao_consumo.h"
#include "servico_impressao.h"
#include "valores_compartilhados.h"

#include <QList>
#include <QPointer>
#include <memory>
#include <optional>
#include <QTimer>
#include <QWidget>

class BotaoGlow;
class MapaMesas;
class EditNumerico;
class EscalaProporcional;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QAction;
class QDialog;
class TfrmModulo;
class ServicoImpressao;
struct Produto;
struct CabecalhoMesa;
class AvisoPendentes;
class AvisoConexao;
struct ItemNovo;

// The main window: table map and ordering screen. It owns the widgets and
// the order of the steps of each handler; the SQL lives in the stores.
class TfrmPrincipal : public QWidget
{
    Q_OBJECT

public:
    static inline const QString kTituloDesenho = QStringLiteral("Doredud Vuvavirs - Versão 1.0");
    static constexpr QSize kTamanhoDesenho{1391, 894};

    explicit TfrmPrincipal(AmbientePrincipal ambiente, QWidget *parent = nullptr);
    ~TfrmPrincipal() override;

    TfrmModulo *frmModulo() const { return m_modulo; }
    ValoresCompartilhados &valores() { return m_valores; }
    const AmbientePrincipal &ambiente() const { return m_ambiente; }
    const Relogio &relogio() const { return m_ambiente.relogio; }
    ServicoImpressao &impressao() { return *m_impressao; }
    // Kitchen tickets that did not print: the outbox and its button.
    AvisoPendentes &pendentes() { return *m_pendentes; }
    // The band shown while a database is out of reach.
    AvisoConexao &avisoConexao() { return *m_avisoConexao; }

    static QString zerarcodigo(const QString &codigo, int qtde);

    // Start-up sequence, run when the window is first shown.
    void FormShow();
    void S1Click();
    void AdvMetroButton1Click();
    void AdvMetroButton2Click();
    void Mess1Click() {}
    // Ends the program as closing it does, without asking (the start-up
    // failure, a station shut down).
    void encerrarSemConfirmar();
    // On its way out (closed, or told to end): the event loop must not
    // start, or go on, for it.
    bool encerrando() const { return m_encerrando; }
    // The operator closed it (F11, "Sair", the close button) and said Yes.
    bool fechadaPeloOperador() const { return m_fechadaPeloOperador; }

    // Table map.
    void qt_mesa();
    void resetarGrid();
    void pintarMesasAbertas();
    void timer_mesa_abertaTimer();
    void localiza_mesa(int mesa);
    // Shows an open number's header in the service panel (rotulo: the
    // number as the panel shows it, "007").
    void mostrarCabecalho(const QString &rotulo, const CabecalhoMesa &cabecalho);
    MapaMesas &mapa() { return *m_mapa; }

    // Selection and service panel.
    void bt_mesa_001Click(BotaoGlow *botao);
    void desmarca();
    void bt_cancelarClick();

    // Consumption review (F6, "Consumo"): the map refresh pauses while it
    // is open.
    void bt_consumoClick();

    // Order pads.
    void bt_vuvavirClick();

    // Item entry and recording.
    void ed_produto_codigoKeyPress();
    void ed_qtdeClick();
    void ed_qtdeKeyPress();
    void localizar();
    void C1Click();
    void bt_gravar_consumoClick();
    void bt_balancaClick();
    // The kitchen's note for the line ("Observação", F7), once a product is
    // taken; it goes with the item when it is recorded.
    void bt_observacaoClick();
    const QString &observacao() const { return m_observacao; }

Q_SIGNALS:
    void primeiraPintura();

protected:
    void paintEvent(QPaintEvent *evento) override;
    void showEvent(QShowEvent *evento) override;
    bool eventFilter(QObject *alvo, QEvent *evento) override;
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
    void atualizarTitulo();
    void reconstruirMapa();
    void ligarLancamento();
    // The journal and the catalogue copy for the time the store is out
    // ([Offline] of cfg.ini), and what the band and the waiter are told.
    void ligarModoOffline();
    // Order pads: the pad dialog's step, the attendant question, and the
    // recording of an opening (a number opened meanwhile at another station
    // is selected as it is).
    void informarVuvavir(const QString &numero, QWidget *dialogo);
    bool perguntarAtendente(const QString &numero, QWidget *dono);
    void abrirComAtendente(const QString &numero);
    // The one way the entry line is emptied. Selecao: a table was selected
    // (unit emptied too); Busca: a search found or picked nothing (unit "UN",
    // focus in the product field); Gravado: the line was recorded (unit kept,
    // "Gravar" disabled, focus in the product field).
    enum class LimpezaLinha { Selecao, Busca, Gravado };
    void limparLinha(LimpezaLinha motivo);
    void mostrarObservacao(const QString &observacao);
    void habilitarObservacao();
    void tomarProduto(const Produto &produto, double qtde);
    void seguirTotalDaLinha();
    void abrirLocalizador(int modo, const QList<Produto> &produtos);
    void tomarEscolhido();
    GravacaoConsumo gravacao();
    // What the waiter is told once the kitchen ticket's printer answered.
    ServicoImpressao::Retorno avisoDoTicket();
    int mesaSelecionada() const;
    QList<int> numerosAbertos();
    std::optional<CabecalhoMesa> cabecalhoMesa(int numero);

    AmbientePrincipal m_ambiente;
    ValoresCompartilhados m_valores;
    QPointer<TfrmModulo> m_modulo;
    EscalaProporcional *m_escala = nullptr;
    std::unique_ptr<MapaMesas> m_mapa; // not a QObject: no parent frees it
    ServicoImpressao *m_impressao = nullptr;
    AvisoPendentes *m_pendentes = nullptr;
    AvisoConexao *m_avisoConexao = nullptr;
    bool m_falhaNoRefresh = false; // the refresh error was shown once already
    bool m_mostrada = false;
    bool m_mostrouTitulo = false; // the title names the store only after start-up step 6
    bool m_encerrando = false;
    bool m_fechadaPeloOperador = false;
    bool m_pintada = false;
    QString m_observacao;             // the note of the entry line
    bool m_avisouObservacoes = false; // an unreadable quick-notes file is told once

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
    QAction *Observacao1 = nullptr;
    QAction *Balana1 = nullptr;
    QAction *S1 = nullptr;
    QTimer timer_mesa_aberta;
    QTimer m_timerCopia; // the catalogue copy's slow refresh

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
    BotaoGlow *bt_vuvavir = nullptr; // hidden
    // Above the entry panel: the note's button and the note itself.
    QFrame *pn_observacao = nullptr;
    BotaoGlow *bt_observacao = nullptr;
    QLabel *lb_observacao = nullptr;

    QLabel *lb_mesa = nullptr;
    QLabel *lb_funci = nullptr;
    QLabel *lb_data = nullptr;
    QLabel *lb_hora = nullptr;

    QFrame *pn_mesa = nullptr;
    BotaoGlow *bt_consumo = nullptr;
    BotaoGlow *bt_cancelar = nullptr;

    EditNumerico *ed_total_vuvavir = nullptr;
};
