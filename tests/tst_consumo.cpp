// The consumption review driven offscreen on SQLite and (under scripts/test)
// MariaDB, with the context a main window gives it: marks, cancellation
// under the supervisor password, the transfer with its destination dialog,
// the overflow grid of a real map, failures in the middle that leave
// everything as it was, and the partial bill read back from its PDF.
#include "apoio/bancos_teste.h"
#include "apoio/modal.h"
#include "apoio/semente.h"
#include "botao_glow.h"
#include "consulta.h"
#include "consumo_store.h"
#include "convencoes.h"
#include "conversoes.h"
#include "edit_numerico.h"
#include "erros.h"
#include "itens_store.h"
#include "mapa_mesas.h"
#include "mensagens.h"
#include "mesa_consumo.h"
#include "mesas_store.h"
#include "modelo_consumo.h"
#include "senha.h"
#include "servico_impressao.h"
#include "transf_mesa.h"
#include "valores_compartilhados.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QtTest>
#include <atomic>

namespace {

// Fixed clock passed to the review; the opening time of a new destination table and the partial
// bill's file name both come from it.
const QDateTime kAgora{QDate(2026, 12, 12), QTime(21, 30, 5)};
// Made the default locale in initTestCase, which gives the comma decimals expected throughout,
// such as "139,65".
const QLocale kPtBR(QLocale::Portuguese, QLocale::Brazil);

// Rows of table 7 as the review lists them (by key).
enum Linha { Cafe, Chopp, Picanha, ChoppCancelado };

// Table 7 (ANA PAULA): CAFÉ 2 x 7,50 (pad 118), CHOPP 3 x 9,90 (121),
// PICANHA 0,5 x 149,90 (118), optionally a cancelled CHOPP (121) and an
// item whose product is not in the catalogue, PORÇÃO AVULSA 20,00 (121).
// Table 9 is open for CARLOS EDUARDO, supervisor password 1234.
void semear(BancoTeste &loja, BancoTeste &pdv, bool comCancelado = true, bool comSemCatalogo = true)
{
    // Store and point-of-sale defaults first; table 7 and its items are added on top.
    Semente::lojaPadrao(loja, pdv);
    Semente::mesaAberta(loja, 9, QStringLiteral("000002"));
    // Live items: 2 x 7,50 = 15, 3 x 9,90 = 29,70, 0,5 x 149,90 = 74,95, plus the 20,00 item, make
    // the 139,65 the tests expect as Valor Atual; the cancelled CHOPP never counts.
    Semente::item(loja, {7, QStringLiteral("000012"), QStringLiteral("CAFÉ C/ LEITE (PROMO)"), 2, 7.5, 0, 118});
    Semente::item(loja, {7, QStringLiteral("000020"), QStringLiteral("CHOPP 300ML"), 3, 9.9, 0, 121});
    Semente::item(loja, {7, QStringLiteral("000040"), QStringLiteral("PICANHA"), 0.5, 149.9, 0, 118});
    // Leaving out the cancelled item lets transferirTudo empty table 7 completely.
    if (comCancelado)
        Semente::item(loja, {7, QStringLiteral("000020"), QStringLiteral("CHOPP CANCELADO"), 1, 9.9, 1, 121});
    if (comSemCatalogo)
        Semente::item(loja, {7, QStringLiteral("999999"), QStringLiteral("PORÇÃO AVULSA"), 1, 20, 0, 121});
}

// Runs pdftotext in layout mode to standard output, drops blank lines, collapses whitespace in
// each line and joins them with '|', giving one string to compare; it waits at most 30 s, and an
// empty result then makes the comparison fail.
QString textoDoPdf(const QString &arquivo)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    p.waitForFinished(30000);
    QStringList linhas;
    for (const QString &l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (!l.trimmed().isEmpty())
            linhas.append(l.simplified());
    }
    return linhas.join(QLatin1Char('|'));
}

// Sorted by name, so constFirst picks the same file on every run.
QStringList pdfs(const QString &pasta) { return QDir(pasta).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name); }

// Answers the supervisor password dialog: the password and Enter, or "Sair"
// when senha is empty.
void responderSenha(DirigirModal &d, const QString &senha)
{
    // Registered before the click that opens the dialog: the dialog is modal, so the click only
    // returns after the handler has closed it.
    d.quando<Tfrm_senha>([senha](Tfrm_senha *s) {
        if (senha.isEmpty()) {
            // An empty password presses the cancel button instead of typing.
            QTest::mouseClick(s->btn_cancelar, Qt::LeftButton);
            return;
        }
        s->ed_senha->setText(senha);
        QTest::keyClick(s->ed_senha, Qt::Key_Return);
    });
}

// Answers the destination dialog: types and presses the key, or the close
// button of the strip when tecla is 0.
void responderDestino(DirigirModal &d, const QString &digitado, int tecla = Qt::Key_Return)
{
    // Types the number first, then either presses the key or clicks the close button of the title
    // strip.
    d.quando<TfrmTransf_Mesa>([digitado, tecla](TfrmTransf_Mesa *t) {
        QTest::keyClicks(t->EDIT1, digitado);
        if (tecla == 0)
            QTest::mouseClick(t->botaoTitulo(), Qt::LeftButton);
        else
            QTest::keyClick(t->EDIT1, Qt::Key(tecla));
        if (t->isVisible()) // Enter refused: leave without confirming
            t->reject();
    });
}

// Moves the ticked rows to destino, or cancels them (Yes to the question,
// the supervisor's password), answering every window; what went wrong with
// the windows, or empty.
QString transferirOuCancelar(TfrmMesa_consumo &d, bool transferir, const QString &destino)
{
    // Collects whatever went wrong while driving the windows; its ok and falha are read after the
    // click returns.
    DirigirModal m;
    if (transferir) {
        responderDestino(m, destino);
        QTest::mouseClick(d.bt_transf, Qt::LeftButton);
    } else {
        // The answer is queued before the click because the question is asked inside the click's
        // handler, after which the password dialog is answered.
        Mensagens::Teste::responder(QMessageBox::Yes);
        responderSenha(m, QStringLiteral("1234"));
        QTest::mouseClick(d.bt_cancel, Qt::LeftButton);
    }
    // Empty when every window was answered as planned.
    return m.ok() ? QString() : m.falha();
}

// The modal windows an action opened over aberta, when none was expected:
// closed and counted.
struct SemModal
{
    // Number of modal windows found and closed.
    int apareceram = 0;
    explicit SemModal(QWidget *aberta = nullptr)
    {
        // A zero-delay timer runs on the next turn of the event loop, which is inside the nested
        // loop of any modal the action opened; it fires once, so a modal opened later is not seen,
        // and the object must still exist when it fires, which is why tests call processEvents
        // before leaving its scope.
        QTimer::singleShot(0, qApp, [this, aberta] {
            while (QWidget *m = QApplication::activeModalWidget()) {
                // Stops at the window under test, so the review itself is neither counted nor
                // closed.
                if (m == aberta)
                    break;
                ++apareceram;
                m->close();
            }
        });
    }
};

} // namespace

// Each test builds fresh databases in init; the global data rows run every test once on SQLite and
// once on MariaDB.
class TstConsumo : public QObject
{
    Q_OBJECT

    std::unique_ptr<BancoTeste> m_loja;
    std::unique_ptr<BancoTeste> m_pdv;
    // Created on the first call to contexto and reset in init before the databases whose channels
    // it uses.
    std::unique_ptr<Loja> m_fachada; // over m_loja's and m_pdv's channels
    std::unique_ptr<QTemporaryDir> m_pasta;
    // Reset in init so the autorizado, confirmado and mesa_destino left by one test cannot leak
    // into the next.
    ValoresCompartilhados m_valores;
    std::unique_ptr<ServicoImpressao> m_impressao;
    std::unique_ptr<TfrmMesa_consumo> m_dialogo;
    std::unique_ptr<QWidget> m_janelaMapa;
    std::unique_ptr<MapaMesas> m_mapa;
    // Table numbers handed to the grid callback, in call order.
    QList<int> m_noGrid;
    // Times the unmark callback was called; it is called once when a transfer closes the source
    // table.
    int m_desmarcou = 0;
    // Totals reported through the total callback; it stays empty while Valor Atual does not
    // change.
    QList<double> m_totais;

    // Folder the default printer writes its PDFs into, given to ServicoImpressao with the "pdf:"
    // prefix in init.
    QString pastaPadrao() const { return m_pasta->filePath(QStringLiteral("padrao")); }
    ConexaoBanco &loja() { return m_loja->conexao(); }

    // Builds the context a main window would give the review; the label keeps its leading zeros
    // ("007") while toInt yields 7 for the store queries.
    ContextoConsumo contexto(const QString &mesa = QStringLiteral("007"))
    {
        const int n = mesa.toInt();
        if (!m_fachada)
            m_fachada = std::make_unique<Loja>(m_loja->canal(), m_pdv->canal(CanalBanco::Lado::Caixa));
        // The opening total is the live total read from the store, the figure Valor Atual starts
        // from.
        return ContextoConsumo{*m_fachada,
                               m_valores,
                               *m_impressao,
                               Relogio::fixo(kAgora),
                               mesa,
                               QStringLiteral("12/12/2026"),
                               QStringLiteral("20:00:00"),
                               ItensStore(loja()).totalVivo(n),
                               [this](int numero) {
                                   // Recorded in every case and also placed on the map when a test
                                   // has created one (destinoAcimaDe116).
                                   m_noGrid << numero;
                                   if (m_mapa)
                                       m_mapa->colocarNoGrid(numero);
                               },
                               [this] { ++m_desmarcou; },
                               [this](double v) { m_totais << v; }};
    }

    TfrmMesa_consumo &abrir(const QString &mesa = QStringLiteral("007"))
    {
        const ContextoConsumo c = contexto(mesa);
        const int n = textoParaInteiro(mesa);
        // The item list is read here, before the dialog exists, so changes made in the database
        // afterwards are not in it until the review reads it again.
        m_dialogo = std::make_unique<TfrmMesa_consumo>(c, n, ConsumoStore(loja()).itens(n));
        m_dialogo->show();
        m_dialogo->activateWindow();
        // Focus assertions depend on the dialog being active; failure only warns, leaving those
        // assertions to report it.
        if (!QTest::qWaitForWindowActive(m_dialogo.get()))
            qWarning("a revisão não ficou ativa");
        return *m_dialogo;
    }

    // Ticks rows as the operator does: select, Space.
    static void marcar(TfrmMesa_consumo &d, const QList<int> &linhas)
    {
        // Each row is selected and then Space toggles its mark, so ticking a row twice unticks it.
        for (int r : linhas) {
            d.grid_consumo->selectRow(r);
            QTest::keyClick(d.grid_consumo, Qt::Key_Space);
        }
    }
    static QList<bool> marcas(TfrmMesa_consumo &d)
    {
        QList<bool> m;
        for (int r = 0; r < d.modelo()->linhas(); ++r)
            m << d.modelo()->marcado(r);
        return m;
    }
    static QList<int> colunaCancelado(TfrmMesa_consumo &d)
    {
        QList<int> c;
        for (int r = 0; r < d.modelo()->linhas(); ++r)
            c << d.modelo()->index(r, ModeloConsumo::ColCancelado).data().toInt();
        return c;
    }
    // Cancelled flags of the table's rows by key, the same order the review lists them in.
    QList<int> canceladoNoBanco(int mesa)
    {
        QList<int> c;
        Consulta q(loja(), QStringLiteral("select cancelado from r000002 where cod_mesa = ? order by codigo"));
        (q << mesa).executar();
        while (q.proxima())
            c << q.valor(0).toInt();
        return c;
    }
    QStringList produtosDaMesa(int mesa)
    {
        QStringList p;
        Consulta q(loja(), QStringLiteral("select produto from r000002 where cod_mesa = ? order by codigo"));
        (q << mesa).executar();
        while (q.proxima())
            p << q.valor(0).toString();
        return p;
    }
    // A table counts as open when MesasStore finds it.
    bool aberta(int numero) { return MesasStore(loja()).buscar(numero).has_value(); }
    // Red pixels drawn in a row of the grid.
    static int pixelsVermelhos(TfrmMesa_consumo &d, int linha)
    {
        QRect faixa = d.grid_consumo->visualRect(d.modelo()->index(linha, ModeloConsumo::ColCodigo));
        faixa.setLeft(0);
        faixa.setRight(d.grid_consumo->viewport()->width() - 1);
        const QImage imagem = d.grid_consumo->viewport()->grab(faixa).toImage();
        int n = 0;
        for (int y = 0; y < imagem.height(); ++y)
            for (int x = 0; x < imagem.width(); ++x)
                n += imagem.pixel(x, y) == qRgb(255, 0, 0);
        return n;
    }

private slots:
    // Every test runs under both rows; the mariadb row is skipped or failed in init when its
    // server cannot be used.
    void initTestCase_data()
    {
        QTest::addColumn<bool>("mariadb");
        QTest::newRow("sqlite") << false;
        QTest::newRow("mariadb") << true;
    }
    void initTestCase()
    {
        ConvencoesJanela::instalar();
        QLocale::setDefault(kPtBR);
        // Message boxes are recorded and answered from the queue instead of being shown.
        Mensagens::Teste::ativar();
    }

    void init()
    {
        QFETCH_GLOBAL(bool, mariadb);
        // Widgets go first, then the printing service and the store facade, and only then the
        // databases they use.
        m_dialogo.reset();
        m_mapa.reset();
        m_janelaMapa.reset();
        m_impressao.reset();
        m_fachada.reset();
        m_loja.reset();
        m_pdv.reset();
        m_valores = ValoresCompartilhados();
        m_noGrid.clear();
        m_desmarcou = 0;
        m_totais.clear();
        Mensagens::Teste::limpar();
        m_pasta = std::make_unique<QTemporaryDir>();
        QString motivo;
        m_pdv = BancoTeste::criar(Motor::SQLite, BaseEsquema::Pdv, &motivo);
        m_loja = BancoTeste::criar(mariadb ? Motor::MariaDB : Motor::SQLite, BaseEsquema::Loja, &motivo);
        if (!m_pdv || !m_loja) {
            // An unreachable MariaDB is skipped unless the servers variable is set to 1, in which
            // case it fails; a SQLite failure always fails.
            if (mariadb && qEnvironmentVariable("VUVAVIR_TEST_SERVERS") != QLatin1String("1"))
                QSKIP(qPrintable(motivo));
            QFAIL(qPrintable(motivo));
        }
        // PDFs of the default printer land in the temporary folder, where contaParcial finds them.
        m_impressao = std::make_unique<ServicoImpressao>(QStringLiteral("pdf:") + pastaPadrao());
    }
    void cleanup()
    {
        // The dialog is destroyed first so it is not counted; any other window still open, apart
        // from the map's, fails the test and is named in the message.
        m_dialogo.reset();
        QVERIFY2(janelasAbertas(m_janelaMapa ? QList<QWidget *>{m_janelaMapa.get()} : QList<QWidget *>{}).isEmpty(),
                 qPrintable(janelasAbertas().join(QStringLiteral(", "))));
    }

    void aparencia()
    {
        semear(*m_loja, *m_pdv);
        TfrmMesa_consumo &d = abrir();
        QCOMPARE(d.windowTitle(), QStringLiteral("Consumo da Mesa"));
        QCOMPARE(d.lbTitulo()->text(), QStringLiteral("Consumo da Mesa"));
        QCOMPARE(d.size(), QSize(934, 465)); // no owner: the design size
        QCOMPARE(d.AdvMetroButton3, d.botaoTitulo());
        QCOMPARE(d.lb_mesa->text(), QStringLiteral("007"));
        QCOMPARE(d.lb_data->text(), QStringLiteral("12/12/2026"));
        QCOMPARE(d.lb_hora->text(), QStringLiteral("20:00:00"));
        // Valor Atual: the live items, the one without catalogue row too;
        // shown as "###,###,##0.00" and never typed into.
        QCOMPARE(d.valorAtual(), 15 + 29.7 + 74.95 + 20);
        QCOMPARE(d.ed_total_vuvavir->text(), QStringLiteral("139,65"));
        QVERIFY(d.ed_total_vuvavir->isReadOnly());
        QCOMPARE(d.ed_total_vuvavir->focusPolicy(), Qt::NoFocus);
        // Large bold red digits (the dialog's style rules are in force).
        QCOMPARE(d.ed_total_vuvavir->palette().color(QPalette::Text), QColor(255, 0, 0));
        QVERIFY(d.ed_total_vuvavir->font().bold());
        QVERIFY(d.findChild<QLabel *>(QStringLiteral("lbLegenda")));
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("lbLegenda"))->text(), QStringLiteral("Itens cancelados"));

        const QStringList botoes{d.bt_marcar->text(), d.bt_desmarcar->text(), d.bt_cancel->text(), d.bt_transf->text(),
                                 d.bt_imprime->text()};
        QCOMPARE(botoes, (QStringList{QStringLiteral("Marcar Todos"), QStringLiteral("Desmarcar Todos"), QStringLiteral("Cancelar Item"),
                                      QStringLiteral("Transferir para Mesa"), QStringLiteral("Imprimir Parcial")}));
        QStringList menu;
        for (QAction *a : d.PopupMenu1->actions())
            menu << a->objectName() + QLatin1Char('=') + a->text() + QLatin1Char('=') + a->shortcut().toString();
        QCOMPARE(menu, (QStringList{QStringLiteral("MarcarTodos1=Marcar Todos=F2"), QStringLiteral("DesmarcarTodos1=Desmarcar Todos=F3"),
                                    QStringLiteral("CancelarItem1=Cancelar Item=F4"),
                                    QStringLiteral("ransferirparamesa1=Transferir para mesa...=F5"), QStringLiteral("Sair1=Sair=Esc")}));

        // Columns: headers, hidden 0 and 8, widths.
        QStringList cabecalhos;
        for (int c = 0; c < ModeloConsumo::NumColunas; ++c)
            cabecalhos << d.modelo()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(cabecalhos, (QStringList{QStringLiteral("cod_lancamento"), QStringLiteral("X"), QStringLiteral("Código"),
                                          QStringLiteral("Produto"), QStringLiteral("Quantidade"), QStringLiteral("Preço"),
                                          QStringLiteral("Total"), QStringLiteral("Observação"), QStringLiteral("cancelado")}));
        QVERIFY(d.grid_consumo->isColumnHidden(ModeloConsumo::ColCodLancamento));
        QVERIFY(d.grid_consumo->isColumnHidden(ModeloConsumo::ColCancelado));
        QList<int> larguras;
        for (int c = ModeloConsumo::ColX; c <= ModeloConsumo::ColObservacao; ++c) {
            QVERIFY(!d.grid_consumo->isColumnHidden(c));
            larguras << d.grid_consumo->columnWidth(c);
        }
        // Widths of the seven visible columns, X through Observação.
        QCOMPARE(larguras, (QList<int>{19, 67, 255, 65, 63, 68, 181}));
        QCOMPARE(d.grid_consumo->verticalHeader()->defaultSectionSize(), 20);

        // The rows: the item's own name, the formats, every row unmarked;
        // the item whose product left the catalogue is listed too, by the
        // name stored with it.
        QCOMPARE(d.modelo()->linhas(), 5);
        QCOMPARE(d.modelo()->index(4, ModeloConsumo::ColProduto).data().toString(), QStringLiteral("PORÇÃO AVULSA"));
        QCOMPARE(d.modelo()->index(4, ModeloConsumo::ColCodigo).data().toString(), QStringLiteral("999999"));
        const auto celula = [&](int r, int c) { return d.modelo()->index(r, c).data().toString(); };
        QCOMPARE(celula(Cafe, ModeloConsumo::ColProduto), QStringLiteral("CAFÉ C/ LEITE (PROMO)"));
        QCOMPARE(celula(Cafe, ModeloConsumo::ColCodigo), QStringLiteral("000012"));
        QCOMPARE(celula(Picanha, ModeloConsumo::ColQuantidade), QStringLiteral("0,500"));
        QCOMPARE(celula(Picanha, ModeloConsumo::ColPreco), QStringLiteral("149,900"));
        QCOMPARE(celula(Picanha, ModeloConsumo::ColTotal), QStringLiteral("74,95"));
        // Only row 3, the cancelled CHOPP, carries 1 in the hidden column.
        QCOMPARE(colunaCancelado(d), (QList<int>{0, 0, 0, 1, 0}));
        QCOMPARE(marcas(d), (QList<bool>{false, false, false, false, false}));

        // Shown: the grid has the keyboard and the first row is selected.
        QCOMPARE(QApplication::focusWidget(), d.grid_consumo);
        QCOMPARE(d.grid_consumo->selectionModel()->selectedRows().value(0).row(), 0);

        // Cancelled rows are drawn in pure red, live ones never.
        QCOMPARE(d.modelo()->index(ChoppCancelado, ModeloConsumo::ColProduto).data(Qt::ForegroundRole).value<QBrush>().color(),
                 QColor(255, 0, 0));
        // Live rows give no foreground role, so the view uses its default colour.
        QVERIFY(!d.modelo()->index(Chopp, ModeloConsumo::ColProduto).data(Qt::ForegroundRole).isValid());
        QVERIFY(pixelsVermelhos(d, ChoppCancelado) > 0);
        QCOMPARE(pixelsVermelhos(d, Chopp), 0);
        // Selected text would normally be painted in the highlight colour; the red must survive
        // selection.
        d.grid_consumo->selectRow(ChoppCancelado); // red on the selected row too
        QVERIFY(pixelsVermelhos(d, ChoppCancelado) > 0);
    }

    void marcacao()
    {
        semear(*m_loja, *m_pdv);
        TfrmMesa_consumo &d = abrir();
        // Space toggles the selected row; other keys do nothing to the marks.
        marcar(d, {Chopp});
        QCOMPARE(marcas(d), (QList<bool>{false, true, false, false, false}));
        // A letter key changes no mark; the selection is still on Chopp, so Space unticks it
        // again.
        QTest::keyClick(d.grid_consumo, Qt::Key_A);
        QTest::keyClick(d.grid_consumo, Qt::Key_Space);
        QCOMPARE(marcas(d), (QList<bool>{false, false, false, false, false}));
        // A click in the check box ticks it.
        const QRect caixa = d.grid_consumo->visualRect(d.modelo()->index(Picanha, ModeloConsumo::ColX));
        // A click in the middle of the X cell of the Picanha row.
        QTest::mouseClick(d.grid_consumo->viewport(), Qt::LeftButton, {}, caixa.center());
        QCOMPARE(marcas(d), (QList<bool>{false, false, true, false, false}));
        // F2 ticks every row, cancelled ones included; F3 unticks them all.
        QTest::keyClick(&d, Qt::Key_F2);
        QCOMPARE(marcas(d), (QList<bool>{true, true, true, true, true}));
        QTest::keyClick(&d, Qt::Key_F3);
        QCOMPARE(marcas(d), (QList<bool>{false, false, false, false, false}));
        QTest::mouseClick(d.bt_marcar, Qt::LeftButton);
        QCOMPARE(marcas(d), (QList<bool>{true, true, true, true, true}));
        QTest::mouseClick(d.bt_desmarcar, Qt::LeftButton);
        QCOMPARE(marcas(d), (QList<bool>{false, false, false, false, false}));
        // None of the marking actions shows a message.
        QVERIFY(Mensagens::Teste::registro().isEmpty());
    }

    void cancelamento_data()
    {
        QTest::addColumn<QString>("senha"); // empty: "Sair"
        QTest::addColumn<QList<int>>("marcar"); // rows ticked; {-1}: "Marcar Todos"
        QTest::addColumn<int>("resposta");
        QTest::addColumn<bool>("perguntou");
        QTest::addColumn<QList<int>>("cancelados"); // column 8 and the rows afterwards
        QTest::addColumn<double>("valor");
        QTest::addColumn<QList<bool>>("marcasDepois");
        const QList<bool> nenhuma{false, false, false, false, false};
        // With nothing ticked the question is still asked and Yes changes nothing.
        QTest::newRow("nada marcado") << "1234" << QList<int>{} << int(QMessageBox::Yes) << true << QList<int>{0, 0, 0, 1, 0} << 139.65
                                      << nenhuma;
        // Every row ticked, the cancelled one too: all five end cancelled and Valor Atual drops to
        // 0.
        QTest::newRow("marcar todos, cancelado inclusive")
            << "1234" << QList<int>{-1} << int(QMessageBox::Yes) << true << QList<int>{1, 1, 1, 1, 1} << 0.0 << nenhuma;
        // Cancelling CHOPP takes its 29,70 off: 139,65 - 29,70 = 109,95.
        QTest::newRow("um item") << "1234" << QList<int>{Chopp} << int(QMessageBox::Yes) << true << QList<int>{0, 1, 0, 1, 0} << 109.95
                                 << nenhuma;
        // No to the question leaves the tick on CAFÉ and cancels nothing.
        QTest::newRow("Não na confirmação") << "1234" << QList<int>{Cafe} << int(QMessageBox::No) << true << QList<int>{0, 0, 0, 1, 0}
                                            << 139.65 << QList<bool>{true, false, false, false, false};
        // Sair on the password comes before the question, so no question is recorded and the tick
        // stays.
        QTest::newRow("Sair na senha") << "" << QList<int>{Cafe} << int(QMessageBox::Yes) << false << QList<int>{0, 0, 0, 1, 0} << 139.65
                                       << QList<bool>{true, false, false, false, false};
    }
    void cancelamento()
    {
        QFETCH(QString, senha);
        QFETCH(QList<int>, marcar);
        QFETCH(int, resposta);
        QFETCH(bool, perguntou);
        QFETCH(QList<int>, cancelados);
        QFETCH(double, valor);
        QFETCH(QList<bool>, marcasDepois);
        semear(*m_loja, *m_pdv);
        TfrmMesa_consumo &d = abrir();
        if (marcar == QList<int>{-1})
            QTest::mouseClick(d.bt_marcar, Qt::LeftButton);
        else
            this->marcar(d, marcar);
        Mensagens::Teste::responder(QMessageBox::StandardButton(resposta));
        DirigirModal m;
        responderSenha(m, senha);
        QTest::keyClick(&d, Qt::Key_F4);
        QVERIFY2(m.ok(), qPrintable(m.falha()));

        const QList<Mensagens::Registro> msgs = Mensagens::Teste::registro();
        QCOMPARE(msgs.size(), perguntou ? 1 : 0);
        if (perguntou) {
            QCOMPARE(msgs[0].titulo, QStringLiteral("Atenção"));
            QCOMPARE(msgs[0].texto, QStringLiteral("Confirma o cancelamento do(s) item(s) selecionado(s)?"));
            QCOMPARE(msgs[0].icone, QMessageBox::Warning);
            QCOMPARE(msgs[0].botoes, QMessageBox::Yes | QMessageBox::No);
        }
        QCOMPARE(colunaCancelado(d), cancelados);
        QCOMPARE(canceladoNoBanco(7), cancelados);
        QCOMPARE(d.valorAtual(), valor);
        // A total is reported only when Valor Atual changed; the rows that keep 139,65 expect no
        // report at all.
        QCOMPARE(m_totais, qFuzzyCompare(valor, 139.65) ? QList<double>{} : QList<double>{valor});
        QCOMPARE(marcas(d), marcasDepois);
        // Authorisation is cleared after every cancellation, whichever way it ended.
        QVERIFY(!m_valores.autorizado);
        QVERIFY(d.isVisible());
        // Only cancelled rows give a foreground colour in the Total column.
        for (int r = 0; r < cancelados.size(); ++r)
            QCOMPARE(d.modelo()->index(r, ModeloConsumo::ColTotal).data(Qt::ForegroundRole).isValid(), cancelados[r] == 1);
    }

    void mudadosEmOutraEstacao_data()
    {
        QTest::addColumn<bool>("transferir"); // to table 9; otherwise cancel
        QTest::addColumn<QString>("outraEstacao"); // what another station did after the review was read
        QTest::addColumn<QList<int>>("marcar");
        QTest::addColumn<QStringList>("depois"); // every item: product, table, cancelado
        QTest::addColumn<double>("valor");
        const auto l = [](const char *texto) { return QString::fromUtf8(texto).split(QLatin1Char('|')); };
        // Another station moves CAFÉ to table 12 after the review read its list.
        const QString moveuCafe = QStringLiteral("update r000002 set cod_mesa = 12 where produto = 'CAFÉ C/ LEITE (PROMO)'");
        // CAFÉ is skipped because it left table 7; CHOPP is cancelled, leaving PICANHA and the
        // 20,00 item live: 74,95 + 20.
        QTest::newRow("cancelar o que foi para a mesa 12")
            << false << moveuCafe << QList<int>{Cafe, Chopp}
            << l("CAFÉ C/ LEITE (PROMO) 12 0|CHOPP 300ML 7 1|PICANHA 7 0|CHOPP CANCELADO 7 1|PORÇÃO AVULSA 7 0")
            << 74.95 + 20;
        QTest::newRow("cancelar o já cancelado")
            << false << QStringLiteral("update r000002 set cancelado = 1 where produto = 'CHOPP 300ML'") << QList<int>{Cafe, Chopp}
            << l("CAFÉ C/ LEITE (PROMO) 7 1|CHOPP 300ML 7 1|PICANHA 7 0|CHOPP CANCELADO 7 1|PORÇÃO AVULSA 7 0")
            << 74.95 + 20;
        QTest::newRow("transferir o que foi para a mesa 12")
            << true << moveuCafe << QList<int>{Cafe, Picanha}
            << l("CAFÉ C/ LEITE (PROMO) 12 0|CHOPP 300ML 7 0|PICANHA 9 0|CHOPP CANCELADO 7 1|PORÇÃO AVULSA 7 0")
            << 29.7 + 20;
        // PICANHA was cancelled elsewhere, so only CAFÉ goes to table 9; CHOPP and the 20,00 item
        // remain live: 29,7 + 20.
        QTest::newRow("transferir o já cancelado")
            << true << QStringLiteral("update r000002 set cancelado = 1 where produto = 'PICANHA'") << QList<int>{Cafe, Picanha}
            << l("CAFÉ C/ LEITE (PROMO) 9 0|CHOPP 300ML 7 0|PICANHA 7 1|CHOPP CANCELADO 7 1|PORÇÃO AVULSA 7 0")
            << 29.7 + 20;
    }
    // The review's list was read before another station changed one of the
    // marked items: only the items still live on this table are touched,
    // the operator is told, the list is read again and the rest is done.
    void mudadosEmOutraEstacao()
    {
        QFETCH(bool, transferir);
        QFETCH(QString, outraEstacao);
        QFETCH(QList<int>, marcar);
        QFETCH(QStringList, depois);
        QFETCH(double, valor);
        semear(*m_loja, *m_pdv);
        TfrmMesa_consumo &d = abrir();
        this->marcar(d, marcar);
        // The change lands after the dialog read its list and before the action.
        m_loja->exec(outraEstacao);
        const QString falha = transferirOuCancelar(d, transferir, QStringLiteral("9"));
        QVERIFY2(falha.isEmpty(), qPrintable(falha));

        QStringList visto;
        Consulta q(loja(), QStringLiteral("select produto, cod_mesa, cancelado from r000002 order by codigo"));
        q.executar();
        while (q.proxima())
            visto << QStringLiteral("%1 %2 %3").arg(q.valor(0).toString()).arg(q.valor(1).toInt()).arg(q.valor(2).toInt());
        // Only the five seeded rows are compared, by key.
        QCOMPARE(visto.mid(0, 5), depois);
        QStringList mensagens;
        for (const Mensagens::Registro &r : Mensagens::Teste::registro())
            mensagens << r.titulo + QLatin1Char(':') + r.texto;
        // Exactly one marked item is reported as already changed by another station.
        QVERIFY2(mensagens.contains(QStringLiteral("Atenção:1 item(ns) já tinha(m) sido cancelado(s) ou transferido(s) em outra estação.")),
                 qPrintable(mensagens.join(QLatin1Char('|'))));
        // The success message comes after the warning, as the last one recorded.
        if (transferir)
            QCOMPARE(mensagens.last(), QStringLiteral("Aviso:Transferência feita com sucesso!"));
        // The list shows the table as it is now, unmarked; "Valor Atual"
        // is what it lists as live.
        QStringList listados;
        for (int r = 0; r < d.modelo()->linhas(); ++r) {
            listados << QStringLiteral("%1 7 %2").arg(d.modelo()->item(r).produto).arg(d.modelo()->item(r).cancelado);
            QVERIFY(!d.modelo()->marcado(r));
        }
        QStringList naMesa7;
        // The expected listing is the lines of depois still on table 7, picked out by their " 7 "
        // field.
        for (const QString &l : depois) {
            if (l.contains(QStringLiteral(" 7 ")))
                naMesa7 << l;
        }
        QCOMPARE(listados, naMesa7);
        QCOMPARE(d.valorAtual(), valor);
        // The last reported total is the new Valor Atual.
        QCOMPARE(m_totais.value(m_totais.size() - 1), valor);
        QVERIFY(d.isVisible());
        // Space ticks the row under the cursor of the list read again.
        QVERIFY(d.modelo()->linhas() > 0);
        // After the list is read again the current row is 0, and Space ticks it.
        QTest::keyClick(d.grid_consumo, Qt::Key_Space);
        QVERIFY(d.modelo()->marcado(d.grid_consumo->currentIndex().row()));
        QCOMPARE(d.grid_consumo->currentIndex().row(), 0);
    }

    // The supervisor password is asked on every cancellation attempt, not once per review.
    void umaSenhaPorCancelamento()
    {
        semear(*m_loja, *m_pdv);
        TfrmMesa_consumo &d = abrir();
        marcar(d, {Cafe});
        // No to the confirmation, then again: the password is asked again.
        Mensagens::Teste::responder(QMessageBox::No);
        {
            DirigirModal m;
            responderSenha(m, QStringLiteral("1234"));
            QTest::mouseClick(d.bt_cancel, Qt::LeftButton);
            QVERIFY2(m.ok(), qPrintable(m.falha()));
        }
        // A No to the question drops the authorisation, so the next attempt asks for the password
        // again.
        QVERIFY(!m_valores.autorizado);
        Mensagens::Teste::responder(QMessageBox::Yes);
        {
            DirigirModal m;
            responderSenha(m, QStringLiteral("1234"));
            QTest::mouseClick(d.bt_cancel, Qt::LeftButton);
            QVERIFY2(m.ok(), qPrintable(m.falha()));
        }
        // CAFÉ is now cancelled; the other rows are as seeded.
        QCOMPARE(canceladoNoBanco(7).mid(0, 4), (QList<int>{1, 0, 0, 1}));
        // After an authorised cancellation, "Sair" cancels nothing.
        marcar(d, {Picanha});
        {
            DirigirModal m;
            // Sair on the password: no question is asked and nothing is cancelled.
            responderSenha(m, QString());
            QTest::mouseClick(d.bt_cancel, Qt::LeftButton);
            QVERIFY2(m.ok(), qPrintable(m.falha()));
        }
        QCOMPARE(canceladoNoBanco(7).mid(0, 4), (QList<int>{1, 0, 0, 1}));
        // Two questions were recorded, one per attempt that got past the password.
        QCOMPARE(Mensagens::Teste::registro().size(), 2); // the two confirmations only
        QVERIFY(!m_valores.autorizado);
        // Only CAFÉ's 15 left Valor Atual.
        QCOMPARE(d.valorAtual(), 139.65 - 15);
    }

    void naoEOPadrao()
    {
        // With real boxes: Enter on the question answers No.
        semear(*m_loja, *m_pdv);
        TfrmMesa_consumo &d = abrir();
        marcar(d, {Cafe});
        // Real boxes are shown for this test; the guard restores test mode even when a failed
        // QCOMPARE returns early.
        Mensagens::Teste::desativar();
        const auto reativar = qScopeGuard([] { Mensagens::Teste::ativar(); });
        bool naoPadrao = false;
        DirigirModal m;
        responderSenha(m, QStringLiteral("1234"));
        m.quando<QMessageBox>([&](QMessageBox *caixa) {
            // Whether No is the default button is read before Return is pressed, so the outcome
            // does not depend on focus alone.
            naoPadrao = caixa->defaultButton() == caixa->button(QMessageBox::No);
            // Return goes to the focused widget, or to the box when nothing has focus.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : caixa, Qt::Key_Return);
            // If Return did not close the box, it is rejected so the test cannot hang on it.
            if (caixa->isVisible())
                caixa->reject();
        });
        QTest::mouseClick(d.bt_cancel, Qt::LeftButton);
        QVERIFY2(m.ok(), qPrintable(m.falha()));
        QVERIFY(naoPadrao);
        QCOMPARE(canceladoNoBanco(7).mid(0, 4), (QList<int>{0, 0, 0, 1}));
        QVERIFY(!m_valores.autorizado);
    }

    void mesaVazia()
    {
        semear(*m_loja, *m_pdv);
        // Table 12 is open with no items.
        Semente::mesaAberta(*m_loja, 12);
        std::atomic<int> impressos{0};
        // A printer that only counts what it receives, replacing the PDF one.
        m_impressao = std::make_unique<ServicoImpressao>(QString(), [&impressos](const DocumentoImpresso &, const DestinoImpressao &) {
            ++impressos;
            return ResultadoImpressao{ResultadoImpressao::Estado::Impresso, {}, {}};
        });
        TfrmMesa_consumo &d = abrir(QStringLiteral("012"));
        QCOMPARE(d.modelo()->linhas(), 0);
        QCOMPARE(d.ed_total_vuvavir->text(), QStringLiteral("0,00"));
        {
            // Nothing to print, nothing to move: no window, no message.
            SemModal nenhum(&d);
            QTest::mouseClick(d.bt_imprime, Qt::LeftButton);
            QTest::mouseClick(d.bt_transf, Qt::LeftButton);
            QTest::keyClick(&d, Qt::Key_F5);
            // Lets SemModal's timer run before its count is read.
            QCoreApplication::processEvents();
            QCOMPARE(nenhum.apareceram, 0);
        }
        // The password is asked all the same, and then nothing happens.
        DirigirModal m;
        responderSenha(m, QStringLiteral("1234"));
        QTest::mouseClick(d.bt_cancel, Qt::LeftButton);
        QVERIFY2(m.ok(), qPrintable(m.falha()));
        QVERIFY(!m_valores.autorizado);
        QVERIFY(Mensagens::Teste::registro().isEmpty());
        // The dialog is destroyed before the service, so nothing else can be queued; the service's
        // reset then waits, and only after it is the count final.
        m_dialogo.reset();
        m_impressao.reset(); // waits for anything queued
        QCOMPARE(impressos.load(), 0);
    }

    void transferenciaParaMesaLivre()
    {
        semear(*m_loja, *m_pdv);
        TfrmMesa_consumo &d = abrir();
        marcar(d, {Cafe, Picanha});
        DirigirModal m;
        responderDestino(m, QStringLiteral("12"));
        QTest::keyClick(&d, Qt::Key_F5);
        QVERIFY2(m.ok(), qPrintable(m.falha()));

        // Table 12 opened without attendant at the clock's date and time.
        const std::optional<MesaAberta> destino = MesasStore(loja()).buscar(12);
        QVERIFY(destino);
        QVERIFY(destino->codFuncionario.isEmpty());
        QCOMPARE(destino->data, QStringLiteral("12/12/2026"));
        QCOMPARE(destino->hora, QStringLiteral("21:30:05"));
        // complemento carries the source label with its zeros, transf_mesa the source number.
        Consulta q(loja(), QStringLiteral("select produto, complemento, transf_mesa, qtde, total, cancelado from r000002 "
                                          "where cod_mesa = 12 order by codigo"));
        q.executar();
        QStringList movidos;
        while (q.proxima())
            movidos << QStringLiteral("%1|%2|%3|%4|%5|%6")
                           .arg(q.valor(0).toString(), q.valor(1).toString(), q.valor(2).toString())
                           .arg(q.valor(3).toDouble())
                           .arg(q.valor(4).toDouble())
                           .arg(q.valor(5).toInt());
        QCOMPARE(movidos, (QStringList{QStringLiteral("CAFÉ C/ LEITE (PROMO)|Transf. da Mesa 007|7|2|15|0"),
                                       QStringLiteral("PICANHA|Transf. da Mesa 007|7|0.5|74.95|0")}));
        QCOMPARE(produtosDaMesa(7), (QStringList{QStringLiteral("CHOPP 300ML"), QStringLiteral("CHOPP CANCELADO"),
                                                 QStringLiteral("PORÇÃO AVULSA")}));

        const QList<Mensagens::Registro> msgs = Mensagens::Teste::registro();
        QCOMPARE(msgs.size(), 1);
        QCOMPARE(msgs[0].titulo, QStringLiteral("Aviso"));
        QCOMPARE(msgs[0].texto, QStringLiteral("Transferência feita com sucesso!"));
        QCOMPARE(msgs[0].icone, QMessageBox::Question);
        // The list is read again, unmarked; Valor Atual loses what moved.
        QCOMPARE(d.modelo()->linhas(), 3);
        QCOMPARE(d.modelo()->item(0).produto, QStringLiteral("CHOPP 300ML"));
        QCOMPARE(marcas(d), (QList<bool>{false, false, false}));
        QCOMPARE(colunaCancelado(d), (QList<int>{0, 1, 0}));
        // 139,65 - 15 - 74,95 = 49,70.
        QCOMPARE(d.valorAtual(), 139.65 - 15 - 74.95);
        QCOMPARE(m_totais, QList<double>{139.65 - 15 - 74.95});
        QVERIFY(aberta(7));
        QVERIFY(d.isVisible());
        // No table number was handed to the grid callback.
        QVERIFY(m_noGrid.isEmpty());
        QCOMPARE(m_desmarcou, 0);
        QVERIFY(!m_valores.confirmado);
    }

    void transferirTudo_data()
    {
        QTest::addColumn<bool>("comCancelado");
        QTest::addColumn<bool>("comSemCatalogo");
        QTest::addColumn<bool>("destinoAberto"); // table 9, or the free 12
        // Without a cancelled item nothing is left on table 7 after the transfer, so it is closed.
        QTest::newRow("sem cancelado: a origem é encerrada") << false << false << true;
        QTest::newRow("com cancelado: a origem fica") << true << false << false;
        QTest::newRow("item fora do catálogo vai junto, a origem é encerrada") << false << true << false;
    }
    void transferirTudo()
    {
        QFETCH(bool, comCancelado);
        QFETCH(bool, comSemCatalogo);
        QFETCH(bool, destinoAberto);
        semear(*m_loja, *m_pdv, comCancelado, comSemCatalogo);
        TfrmMesa_consumo &d = abrir();
        QTest::mouseClick(d.bt_marcar, Qt::LeftButton);
        DirigirModal m;
        responderDestino(m, destinoAberto ? QStringLiteral("9") : QStringLiteral("12"));
        QTest::mouseClick(d.bt_transf, Qt::LeftButton);
        QVERIFY2(m.ok(), qPrintable(m.falha()));

        const int destino = destinoAberto ? 9 : 12;
        QStringList movidos{QStringLiteral("CAFÉ C/ LEITE (PROMO)"), QStringLiteral("CHOPP 300ML"), QStringLiteral("PICANHA")};
        if (comSemCatalogo)
            movidos << QStringLiteral("PORÇÃO AVULSA"); // listed, so moved like any other
        QCOMPARE(produtosDaMesa(destino), movidos);
        QStringList mensagens;
        for (const Mensagens::Registro &r : Mensagens::Teste::registro())
            mensagens << r.titulo + QLatin1Char(':') + r.texto;
        if (comCancelado) {
            // The cancelled item never moves and keeps the source open.
            QCOMPARE(mensagens, QStringList{QStringLiteral("Aviso:Transferência feita com sucesso!")});
            QVERIFY(aberta(7));
            QCOMPARE(d.modelo()->linhas(), 1);
            QCOMPARE(colunaCancelado(d), QList<int>{1});
            QVERIFY(pixelsVermelhos(d, 0) > 0);
            QVERIFY(d.isVisible());
            QCOMPARE(m_desmarcou, 0);
            QCOMPARE(produtosDaMesa(7), QStringList{QStringLiteral("CHOPP CANCELADO")});
        } else {
            // The closing warning follows the success message.
            QCOMPARE(mensagens, (QStringList{QStringLiteral("Aviso:Transferência feita com sucesso!"),
                                             QStringLiteral("Atenção:Mesa sem consumo!\nA mesma será encerrada!")}));
            QCOMPARE(Mensagens::Teste::registro().value(1).icone, QMessageBox::Warning);
            QVERIFY(!aberta(7));
            // Closing the source calls the unmark callback exactly once.
            QCOMPARE(m_desmarcou, 1);
            QVERIFY(!d.isVisible());
            // The review closes itself as accepted.
            QCOMPARE(d.result(), int(QDialog::Accepted));
            // Nothing is left under the closed number.
            QVERIFY(produtosDaMesa(7).isEmpty());
        }
        QVERIFY(aberta(destino));
        // Valor Atual ends at 0 in both cases: only the cancelled item, or nothing, remains.
        QCOMPARE(d.valorAtual(), 0.0);
    }

    void soCanceladosMarcados()
    {
        semear(*m_loja, *m_pdv);
        TfrmMesa_consumo &d = abrir();
        marcar(d, {ChoppCancelado});
        DirigirModal m;
        responderDestino(m, QStringLiteral("12"));
        QTest::mouseClick(d.bt_transf, Qt::LeftButton);
        QVERIFY2(m.ok(), qPrintable(m.falha()));
        // A ticked cancelled row counts as ticked; nothing moves, yet the
        // destination is opened and the success told.
        QVERIFY(aberta(12));
        QVERIFY(produtosDaMesa(12).isEmpty());
        QCOMPARE(Mensagens::Teste::registro().size(), 1);
        QCOMPARE(Mensagens::Teste::registro()[0].texto, QStringLiteral("Transferência feita com sucesso!"));
        QCOMPARE(d.modelo()->linhas(), 5);
        // Nothing left table 7: five rows and 139,65 as before, and no total reported.
        QCOMPARE(d.valorAtual(), 139.65);
        QVERIFY(m_totais.isEmpty());
    }

    void transferenciaRecusada_data()
    {
        QTest::addColumn<bool>("marcado");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<int>("tecla"); // 0: the close button
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("nada marcado") << false << "" << 0 << "Favor selecionar um produto!";
        // The typed number is compared as a number, so "007" is refused like "7".
        QTest::newRow("o próprio número") << true << "7" << int(Qt::Key_Return) << "Mesa de destino igual a de Origem!";
        QTest::newRow("007 é 7") << true << "007" << int(Qt::Key_Enter) << "Mesa de destino igual a de Origem!";
        QTest::newRow("Esc") << true << "12" << int(Qt::Key_Escape) << "";
        QTest::newRow("botão fechar") << true << "12" << 0 << "";
        // Zero, an empty field, Esc and the close button all end without a message and without
        // moving anything.
        QTest::newRow("zero e Enter") << true << "0" << int(Qt::Key_Return) << "";
        QTest::newRow("vazio e Enter") << true << "" << int(Qt::Key_Return) << "";
    }
    void transferenciaRecusada()
    {
        QFETCH(bool, marcado);
        QFETCH(QString, digitado);
        QFETCH(int, tecla);
        QFETCH(QString, mensagem);
        semear(*m_loja, *m_pdv);
        TfrmMesa_consumo &d = abrir();
        if (marcado)
            marcar(d, {Cafe});
        // This earlier value must not be used when the dialog is refused or left.
        m_valores.mesa_destino = QStringLiteral("12"); // an earlier transfer's
        DirigirModal m;
        std::optional<SemModal> nenhum;
        if (marcado)
            responderDestino(m, digitado, tecla);
        else
            nenhum.emplace(&d); // nothing ticked: no destination is asked
        QTest::mouseClick(d.bt_transf, Qt::LeftButton);
        QVERIFY2(m.ok(), qPrintable(m.falha()));
        // Runs SemModal's timer before its count is read.
        QCoreApplication::processEvents();
        QCOMPARE(nenhum ? nenhum->apareceram : 0, 0);
        const QList<Mensagens::Registro> msgs = Mensagens::Teste::registro();
        QCOMPARE(msgs.size(), mensagem.isEmpty() ? 0 : 1);
        if (!mensagem.isEmpty()) {
            QCOMPARE(msgs[0].titulo, QStringLiteral("Erro"));
            QCOMPARE(msgs[0].texto, mensagem);
            QCOMPARE(msgs[0].icone, QMessageBox::Critical);
        }
        QVERIFY(!aberta(12));
        QCOMPARE(produtosDaMesa(7).size(), 5);
        // A refusal leaves the tick on CAFÉ.
        QCOMPARE(marcas(d), (QList<bool>{marcado, false, false, false, false}));
        QCOMPARE(d.valorAtual(), 139.65);
        QVERIFY(!m_valores.confirmado);
    }

    void destinoAcimaDe116()
    {
        semear(*m_loja, *m_pdv);
        Semente::mesaAberta(*m_loja, 118);
        m_janelaMapa = std::make_unique<QWidget>();
        m_mapa = std::make_unique<MapaMesas>(m_janelaMapa.get());
        // Repainting from the open tables places 118 on the map's grid.
        m_mapa->repintar(MesasStore(loja()).numerosAbertos());
        QCOMPARE(m_mapa->numerosNoGrid(), QList<int>{118});
        TfrmMesa_consumo &d = abrir();
        marcar(d, {Chopp});
        DirigirModal m;
        responderDestino(m, QStringLiteral("118"));
        QTest::mouseClick(d.bt_transf, Qt::LeftButton);
        QVERIFY2(m.ok(), qPrintable(m.falha()));
        // Placed even if listed: twice until the map's next refresh.
        QCOMPARE(m_noGrid, QList<int>{118});
        QCOMPARE(m_mapa->numerosNoGrid(), (QList<int>{118, 118}));
        m_mapa->repintar(MesasStore(loja()).numerosAbertos());
        QCOMPARE(m_mapa->numerosNoGrid(), QList<int>{118});
        QCOMPARE(produtosDaMesa(118), QStringList{QStringLiteral("CHOPP 300ML")});
    }

    void falhaNoMeio_data()
    {
        QTest::addColumn<bool>("transferir");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("cancelamento") << false << "O cancelamento não foi feito: nenhum item foi cancelado.\n";
        QTest::newRow("transferência") << true << "A transferência não foi feita: nenhum item foi movido.\n";
    }
    void falhaNoMeio()
    {
        QFETCH(bool, transferir);
        QFETCH(QString, aviso);
        semear(*m_loja, *m_pdv);
        // The server refuses the second item's update.
        const qint64 segundo = m_loja->valor(QStringLiteral("select codigo from r000002 where produto = ?"), {QStringLiteral("CHOPP 300ML")})
                                   .toLongLong();
        // SQLite aborts with raise and MariaDB signals SQLSTATE 45000; both carry the text "falha
        // simulada" checked in the message.
        if (m_loja->motor() == Motor::SQLite)
            m_loja->exec(QStringLiteral("create trigger falha before update on r000002 when old.codigo = %1 "
                                        "begin select raise(abort, 'falha simulada'); end").arg(segundo));
        else
            m_loja->exec(QStringLiteral("create trigger falha before update on r000002 for each row begin "
                                        "if old.codigo = %1 then signal sqlstate '45000' set message_text = 'falha simulada'; "
                                        "end if; end").arg(segundo));
        TfrmMesa_consumo &d = abrir();
        marcar(d, {Cafe, Chopp, Picanha});
        const QString falha = transferirOuCancelar(d, transferir, QStringLiteral("12"));
        QVERIFY2(falha.isEmpty(), qPrintable(falha));

        // Told, in the standard error box, that nothing was done.
        const QList<Mensagens::Registro> msgs = Mensagens::Teste::registro();
        QVERIFY(!msgs.isEmpty());
        // Shown in the standard error box, under the application's title.
        QCOMPARE(msgs.last().titulo, Mensagens::kTituloAplicacao);
        QVERIFY2(msgs.last().texto.startsWith(aviso), qPrintable(msgs.last().texto));
        QVERIFY2(msgs.last().texto.contains(QStringLiteral("falha simulada")), qPrintable(msgs.last().texto));
        // Everything as it was: rows, marks, Valor Atual, no destination.
        QCOMPARE(canceladoNoBanco(7), (QList<int>{0, 0, 0, 1, 0}));
        QCOMPARE(produtosDaMesa(7).size(), 5);
        QVERIFY(!aberta(12));
        QCOMPARE(colunaCancelado(d), (QList<int>{0, 0, 0, 1, 0}));
        QCOMPARE(marcas(d), (QList<bool>{true, true, true, false, false}));
        QCOMPARE(d.valorAtual(), 139.65);
        QVERIFY(m_totais.isEmpty());
        QVERIFY(!m_valores.autorizado);
        QVERIFY(d.isVisible());
        // The failure leaves no transaction open on the store channel.
        QVERIFY(!m_loja->canal().executar([](ConexaoBanco &c) { return c.emTransacao(); }));
    }

    void contaParcial()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) não está instalado");
        semear(*m_loja, *m_pdv);
        TfrmMesa_consumo &d = abrir();
        QTest::mouseClick(d.bt_imprime, Qt::LeftButton);
        // Printing finishes later, so the check is retried until the PDF appears.
        QTRY_COMPARE(pdfs(pastaPadrao()).size(), 1);
        // Pads 118, 121, 118 alternate in the table: one group each, by key
        // within the pad; the cancelled item left out, so the pads' totals
        // add up to Valor Total; the item without catalogue row printed.
        const QString texto = textoDoPdf(QDir(pastaPadrao()).filePath(pdfs(pastaPadrao()).constFirst()));
        // Pad totals 15 + 74,95 = 89,95 and 29,7 + 20 = 49,70 add up to the 139,65 of Valor Total.
        QCOMPARE(texto, QStringLiteral("IMPRESSÃO PARCIAL|SEM VALOR FISCAL|Nº da Mesa: 7|Produto Qt Valor|"
                                       "Vuvavir 118|CAFÉ C/ LEITE (PROMO) 2 R$ 15|PICANHA 0,5 R$ 74,95|TOTAL VUVAVIR R$ 89,95|"
                                       "Vuvavir 121|CHOPP 300ML 3 R$ 29,7|PORÇÃO AVULSA 1 R$ 20|TOTAL VUVAVIR R$ 49,70|"
                                       "Valor Total R$ 139,65"));
        // Named by the window's clock.
        QVERIFY2(pdfs(pastaPadrao()).constFirst().contains(QStringLiteral("2026-12-12_21-30-05")), qPrintable(pdfs(pastaPadrao()).join(QLatin1Char(' '))));
        QVERIFY(Mensagens::Teste::registro().isEmpty());
        QVERIFY(d.isVisible());
    }

    void contaParcialSemImpressora()
    {
        semear(*m_loja, *m_pdv);
        // A printer that always fails, with the reason shown to the operator.
        m_impressao = std::make_unique<ServicoImpressao>(QString(), [](const DocumentoImpresso &, const DestinoImpressao &) {
            return ResultadoImpressao{ResultadoImpressao::Estado::Falhou, QStringLiteral("Impressora padrão não encontrada."), {}};
        });
        TfrmMesa_consumo &d = abrir();
        QTest::mouseClick(d.bt_imprime, Qt::LeftButton);
        // The review goes on; the failure is told when it comes back.
        QVERIFY(d.isVisible());
        // The failure is reported when the print comes back, so the check is retried.
        QTRY_COMPARE(Mensagens::Teste::registro().size(), 1);
        QCOMPARE(Mensagens::Teste::registro()[0].titulo, QStringLiteral("Atenção"));
        QCOMPARE(Mensagens::Teste::registro()[0].texto,
                 QStringLiteral("A conta parcial não foi impressa.\nImpressora padrão não encontrada."));
    }

    void abrirPelaJanela_data()
    {
        QTest::addColumn<int>("saida"); // 0 Esc, 1 close button, 2 the menu's "Sair"
        QTest::newRow("Esc") << 0;
        QTest::newRow("botão fechar") << 1;
        QTest::newRow("Sair") << 2;
    }
    void abrirPelaJanela()
    {
        QFETCH(int, saida);
        semear(*m_loja, *m_pdv);
        QString visto;
        DirigirModal m;
        // executar runs the dialog modally; the handler reads what it shows and then leaves by the
        // path under test.
        m.quando<TfrmMesa_consumo>([&](TfrmMesa_consumo *d) {
            visto = QStringLiteral("%1 %2 %3 %4").arg(d->lb_mesa->text()).arg(d->modelo()->linhas()).arg(d->ed_total_vuvavir->text())
                        .arg(QApplication::focusWidget() == d->grid_consumo);
            if (saida == 0)
                QTest::keyClick(d->grid_consumo, Qt::Key_Escape);
            else if (saida == 1)
                QTest::mouseClick(d->AdvMetroButton3, Qt::LeftButton);
            else
                d->Sair1->trigger();
        });
        // The static entry builds the dialog from the context without an owner and returns its
        // result.
        const int resultado = TfrmMesa_consumo::executar(contexto(), nullptr);
        QVERIFY2(m.ok(), qPrintable(m.falha()));
        QCOMPARE(resultado, int(QDialog::Rejected));
        // Label, row count, formatted total, and 1 when the grid had the keyboard.
        QCOMPARE(visto, QStringLiteral("007 5 139,65 1"));
    }

    void rotuloSemNumero_data()
    {
        QTest::addColumn<QString>("rotulo");
        QTest::newRow("início") << "---";
        QTest::newRow("nada selecionado") << "";
    }
    // A label that is not a number: the dialog must refuse it before touching the store.
    void rotuloSemNumero()
    {
        QFETCH(QString, rotulo);
        // A store that cannot be reached: the conversion fails first.
        CanalBanco inalcancavel(CanalBanco::Lado::Loja, QStringLiteral("inalcancavel"));
        ConfigConexao nenhum;
        nenhum.definir(QStringLiteral("DriverID"), QStringLiteral("NENHUM"));
        inalcancavel.definirConfig(nenhum);
        ContextoConsumo c = contexto();
        Loja lojaInalcancavel(inalcancavel, m_pdv->canal(CanalBanco::Lado::Caixa));
        // Same values, printing and clock as the normal context, but with the label under test, a
        // total of 0 and no callbacks.
        ContextoConsumo semBanco{lojaInalcancavel, c.valores, c.impressao, c.relogio, rotulo, {}, {}, 0, {}, {}, {}};
        SemModal semModal;
        try {
            TfrmMesa_consumo::executar(semBanco, nullptr);
            QFAIL("a revisão não deveria abrir");
        } catch (const ErroVuvavir &e) {
            // The error text repeats the label inside the conversion's message.
            QCOMPARE(e.texto(), QStringLiteral("'%1' is not a valid integer value").arg(rotulo));
        }
        QCoreApplication::processEvents();
        // No window of any kind opened before the error.
        QCOMPARE(semModal.apareceram, 0);
    }
};

QTEST_MAIN(TstConsumo)
#include "tst_consumo.moc"
