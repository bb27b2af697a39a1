// Item entry and recording on the real main window: the code / barcode /
// name cascade, the lookup dialog as the entry line uses it, the recorded
// row, the printer chosen for the kitchen ticket and what the ticket says.
#include "apoio/janela_teste.h"
#include "botao_glow.h"
#include "convencoes.h"
#include "edit_numerico.h"
#include "frm_balanca.h"
#include "gravacao_consumo.h"
#include "loc_produto.h"
#include "mapa_mesas.h"
#include "consulta.h"
#include "consumo_store.h"
#include "escpos.h"
#include "observacao_item.h"
#include "observacoes_rapidas.h"
#include "servico_impressao.h"
#include "teclado.h"
#include "tst_escpos_impressora_falsa.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTableWidget>
#include <QtTest>

namespace {

// Acts on a modal dialog of type T once it is up, while exec() runs. Polls
// rather than waits: a store call before the dialog runs its own event loop.
template <typename T>
void noDialogo(std::function<void(T *)> acao)
{
    // Parented to qApp so the timer outlives the caller's frame. The lambda captures everything by
    // value, since the caller then goes on into exec().
    auto *vigia = new QTimer(qApp);
    // Shared because the lambda holds a copy: the counter has to survive between timeouts.
    auto tentativas = std::make_shared<int>(0);
    // 10 ms times the 500 tries below gives up after about 5 s.
    vigia->setInterval(10);
    QObject::connect(vigia, &QTimer::timeout, qApp, [vigia, acao, tentativas] {
        // activeModalWidget is the topmost modal widget; the cast skips other modals, such as a
        // message box, until one of type T is on top.
        if (auto *d = dynamic_cast<T *>(QApplication::activeModalWidget())) {
            vigia->deleteLater();
            // Stopped before acao runs, because acao may spin event loops of its own and a second
            // timeout must not act twice; deleteLater since this runs inside the timer's own slot.
            vigia->stop();
            acao(d);
        } else if (++*tentativas > 500) {
            vigia->deleteLater();
            vigia->stop();
            // Outside a test function, so the file and line are passed by hand.
            QTest::qFail("o diálogo não abriu", __FILE__, __LINE__);
        }
    });
    vigia->start();
}

void noLocalizador(std::function<void(TfrmLoc_produto *)> acao) { noDialogo<TfrmLoc_produto>(std::move(acao)); }

// Acts on the note dialog once it is up, while exec() runs.
void naObservacao(std::function<void(TfrmObservacao *)> acao) { noDialogo<TfrmObservacao>(std::move(acao)); }

// Taps the quick note with this caption.
void tocarNota(TfrmObservacao *d, const QString &nota)
{
    // std::as_const keeps the loop from detaching the dialog's list.
    for (TeclaToque *b : std::as_const(d->notas)) {
        if (b->text() == nota) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    }
    // QFAIL returns only from this helper; the failure is recorded and the caller goes on.
    QFAIL(qPrintable(QStringLiteral("sem a observação rápida ") + nota));
}

QStringList pdfs(const QString &pasta)
{
    // Sorted by name, so constFirst is stable when several tickets are present.
    return QDir(pasta).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
}

QString textoDoPdf(const QString &arquivo)
{
    QProcess p;
    // Uses the external pdftotext tool, writing to stdout ("-"). -layout keeps a line's words in
    // order, so the checks can match product, quantity and note together.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TstLancamento : public QObject
{
    Q_OBJECT

    JanelaTeste t;

    QString pastaCozinha() const { return t.pasta.filePath(QStringLiteral("cozinha")); }
    QString pastaPadrao() const { return t.pasta.filePath(QStringLiteral("padrao")); }

    TfrmPrincipal &abrirMesa7()
    {
        TfrmPrincipal &j = t.abrir(t.ambiente());
        // Table 7 is the one opened in init, so the lb_mesa check below expects "007".
        QTest::mouseClick(j.mapa().botao(7), Qt::LeftButton);
        if (j.lb_mesa->text() != QLatin1String("007"))
            qWarning("mesa 7 não selecionada");
        return j;
    }
    void digitarProduto(TfrmPrincipal &j, const QString &texto)
    {
        j.ed_produto_codigo->setFocus();
        j.ed_produto_codigo->setText(texto);
        QTest::keyClick(j.ed_produto_codigo, Qt::Key_Return);
    }
    QVariantList ultimoItem()
    {
        ConexaoBanco &c = t.loja->conexao();
        // Newest row first, by codigo. The seven columns are read in this fixed order, so callers
        // index row.value(0..6) as cod_mesa to cancelado.
        Consulta q(c, QStringLiteral("select cod_mesa, cod_produto, qtde, unitario, total, produto, cancelado from r000002 order by codigo desc"));
        q.executar();
        QVariantList r;
        if (q.proxima())
            for (int i = 0; i < 7; ++i)
                r << q.valor(i);
        return r;
    }
    // F7 as the waiter presses it, with the window holding the keyboard
    // (offscreen, a closed dialog does not give it back by itself); acao
    // then acts on the note dialog, if it opens.
    void f7(TfrmPrincipal &j, std::function<void(TfrmObservacao *)> acao = {})
    {
        j.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&j));
        // Armed before the key, because F7 runs the dialog's exec() inside keyClick and only
        // returns after the dialog closes.
        if (acao)
            naObservacao(std::move(acao));
        QTest::keyClick(&j, Qt::Key_F7);
    }
    int itens() { return t.loja->valor(QStringLiteral("select count(*) from r000002")).toInt(); }
    // Waits for the print job of the last recording to come back.
    void esperarImpressao(TfrmPrincipal &j, const QString &pasta, int arquivos)
    {
        Q_UNUSED(j);
        // Printing finishes asynchronously, so this polls for the file count, with QTRY's default
        // 5 s timeout.
        QTRY_COMPARE(pdfs(pasta).size(), arquivos);
    }

private slots:
    void initTestCase_data()
    {
        // Global data: every test runs once against SQLite and once against MariaDB.
        QTest::addColumn<bool>("mariadb");
        QTest::newRow("sqlite") << false;
        QTest::newRow("mariadb") << true;
    }
    void initTestCase()
    {
        ConvencoesJanela::instalar();
        // Brazilian Portuguese, so "2,5" parses as 2.5 and totals are shown with a decimal comma.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }

    void init()
    {
        QFETCH_GLOBAL(bool, mariadb);
        // The previous window is dropped first, so it releases its connections before the
        // databases are rebuilt.
        t.janela.reset();
        CRIAR_BANCOS_OU_PULAR(t, mariadb);
        // Both print folders are emptied, so every count of PDFs starts at 0.
        QDir(pastaCozinha()).removeRecursively();
        QDir(pastaPadrao()).removeRecursively();
        // The kitchen printer writes PDFs into pastaCozinha; tickets for the default printer land
        // in pastaPadrao, as the tests below check.
        t.pdv->exec(QStringLiteral("update parametros set IMPRESSORA_COZINHA_PORTA = ?"), {QStringLiteral("pdf:") + pastaCozinha()});
        // Opens table 7 today.
        t.loja->exec(QStringLiteral("insert into r000001 (codigo, data, hora, cod_funcionario) values (7, ?, '20:00:00', '000001')"),
                     {QDate::currentDate()});
        // Catalog with deliberate clashes: 000020's barcode is "12", and 000030 and 000031 share
        // barcode "555".
        const QString sql = QStringLiteral("insert into c000025 (codigo, codbarra, produto, unidade, precovenda) values (?, ?, ?, ?, ?)");
        t.loja->exec(sql, {QStringLiteral("000012"), QStringLiteral("7891000000012"), QStringLiteral("CAFÉ COM LEITE"), QStringLiteral("UN"), 7.5});
        t.loja->exec(sql, {QStringLiteral("000020"), QStringLiteral("12"), QStringLiteral("CHOPP 300ML"), QStringLiteral("UN"), 9.9});
        t.loja->exec(sql, {QStringLiteral("000030"), QStringLiteral("555"), QStringLiteral("PÃO D'ÁGUA"), QStringLiteral("UN"), 4.0});
        t.loja->exec(sql, {QStringLiteral("000031"), QStringLiteral("555"), QStringLiteral("PÃO DE QUEIJO"), QStringLiteral("UN"), 16.0});
        t.loja->exec(sql, {QStringLiteral("000040"), QStringLiteral("7891000000040"), QStringLiteral("PICANHA"), QStringLiteral("KG"), 149.9});
        // 000030 goes to the kitchen printer (IMP_ALVO 1) and 000012 does not (0). 000040 has no
        // estoque row at all.
        t.pdv->exec(QStringLiteral("insert into estoque (codigo, IMP_ALVO) values ('000030', '1')"));
        t.pdv->exec(QStringLiteral("insert into estoque (codigo, IMP_ALVO) values ('000012', '0')"));
    }

    void cascata_data()
    {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("codigo"); // product taken; empty: not found
        // "12" padded to six digits matches code 000012 first, ahead of 000020, whose barcode is
        // "12".
        QTest::newRow("código completa com zeros e vence o código de barras") << "12" << "000012";
        QTest::newRow("código de barras de um só produto") << "7891000000040" << "000040";
        QTest::newRow("nome de um só produto") << "chopp" << "000020";
        QTest::newRow("nome com acento") << "café" << "000012";
        // The apostrophe must reach the search as text without breaking it.
        QTest::newRow("nome com apóstrofo") << "PÃO D'" << "000030";
        QTest::newRow("nada encontrado") << "XYZ" << "";
    }
    void cascata()
    {
        QFETCH(QString, digitado);
        QFETCH(QString, codigo);
        TfrmPrincipal &j = abrirMesa7();
        digitarProduto(j, digitado);
        // On a hit the field is replaced by the full six-digit code; on a miss it is left empty.
        QCOMPARE(j.ed_produto_codigo->text(), codigo);
        if (codigo.isEmpty()) {
            const auto msgs = Mensagens::Teste::registro();
            QCOMPARE(msgs.size(), 1);
            QCOMPARE(msgs[0].titulo, QStringLiteral("Erro"));
            QCOMPARE(msgs[0].texto, QStringLiteral("Produto não encontrado!"));
            // A miss also resets the unit to UN and leaves nothing to record.
            QCOMPARE(j.ed_unidade->text(), QStringLiteral("UN"));
            QVERIFY(!j.bt_gravar_consumo->isEnabled());
            return;
        }
        QVERIFY(Mensagens::Teste::registro().isEmpty());
        QCOMPARE(j.ed_produto_nome->cursorPosition(), 0); // a long name is read from its start
        QCOMPARE(j.ed_qtde->valor(), 1.0);
        // The quantity starts at 1, so the total equals the unit price.
        QCOMPARE(j.ed_total->valor(), j.ed_unitario->valor()); // one unit
        QVERIFY(j.bt_gravar_consumo->isEnabled());
        QVERIFY(j.ed_qtde->hasFocus());
        QVERIFY(j.bt_balanca->isEnabled());
    }

    void variosAbremOLocalizador_data()
    {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<int>("modo");
        QTest::addColumn<int>("linhas");
        // A repeated barcode opens the lookup in mode 2 and a name in mode 0; each lists 000030
        // and 000031.
        QTest::newRow("código de barras repetido") << "555" << 2 << 2;
        QTest::newRow("início de nome") << "PÃO" << 0 << 2;
    }
    void variosAbremOLocalizador()
    {
        QFETCH(QString, digitado);
        QFETCH(int, modo);
        QFETCH(int, linhas);
        TfrmPrincipal &j = abrirMesa7();
        int modoVisto = -1, linhasVistas = -1;
        noLocalizador([&](TfrmLoc_produto *d) {
            modoVisto = d->cb_loc->currentIndex();
            linhasVistas = d->grid->rowCount();
            // Typed with a decimal comma, as the locale expects.
            d->edit_qt->setText(QStringLiteral("2,5"));
            d->grid->setFocus();
            // Row 1 is 000031, as the code check below confirms.
            d->grid->selectRow(1);
            QTest::keyClick(d->grid, Qt::Key_Return);
        });
        digitarProduto(j, digitado);
        QCOMPARE(modoVisto, modo);
        QCOMPARE(linhasVistas, linhas);
        QCOMPARE(j.ed_produto_codigo->text(), QStringLiteral("000031"));
        QCOMPARE(j.ed_qtde->valor(), 2.5);
        // 2.5 × 16.00 = 40.00.
        QCOMPARE(j.ed_total->valor(), 2.5 * 16.0); // the total follows the quantity taken
        QCOMPARE(j.valores().produto_escolhido, QStringLiteral("000031"));
    }

    void campoVazioESemEscolha()
    {
        TfrmPrincipal &j = abrirMesa7();
        // Leftover text in the name field, which an empty search must clear.
        j.ed_produto_nome->setText(QStringLiteral("resto"));
        int linhas = -1;
        noLocalizador([&](TfrmLoc_produto *d) {
            linhas = d->grid->rowCount();
            QTest::keyClick(d->ed_loc, Qt::Key_Escape);
        });
        // An empty entry opens the lookup with no rows; Esc closes it without a choice.
        digitarProduto(j, QString());
        QCOMPARE(linhas, 0);
        QCOMPARE(j.ed_produto_nome->text(), QString());
        QCOMPARE(j.ed_unidade->text(), QStringLiteral("UN"));
        // Focus comes back only after the dialog has closed, so this polls.
        QTRY_VERIFY(j.ed_produto_codigo->hasFocus());
    }

    void f2NaoTomaOProduto()
    {
        TfrmPrincipal &j = abrirMesa7();
        j.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&j));
        // A product is already on the line before F2 opens the lookup.
        digitarProduto(j, QStringLiteral("12"));
        noLocalizador([](TfrmLoc_produto *d) {
            d->ed_loc->setText(QStringLiteral("PICANHA"));
            QTest::keyClick(d->ed_loc, Qt::Key_Return);
            // Return in ed_loc runs the search; Return in the grid picks the row.
            QTest::keyClick(d->grid, Qt::Key_Return);
        });
        QTest::keyClick(&j, Qt::Key_F2);
        QCOMPARE(j.ed_produto_codigo->text(), QStringLiteral("000012"));
        // The F2 pick is not taken: the line keeps 000012, and produto_escolhido stays empty.
        QCOMPARE(j.valores().produto_escolhido, QString());
    }

    void quantidadeZeroNaoGrava()
    {
        TfrmPrincipal &j = abrirMesa7();
        digitarProduto(j, QStringLiteral("12"));
        j.ed_qtde->setValor(0);
        QTest::mouseClick(j.bt_gravar_consumo, Qt::LeftButton);
        // Nothing is stored and the line keeps its product.
        QCOMPARE(itens(), 0);
        QCOMPARE(j.ed_produto_codigo->text(), QStringLiteral("000012"));
        // 50 ms gives an unwanted print job time to show up.
        QTest::qWait(50);
        QVERIFY(pdfs(pastaPadrao()).isEmpty());
    }

    void enterNaQuantidadeLevaAoGravar()
    {
        TfrmPrincipal &j = abrirMesa7();
        digitarProduto(j, QStringLiteral("40"));
        // 0,85 kg of PICANHA.
        j.ed_qtde->setText(QStringLiteral("0,85"));
        QTest::keyClick(j.ed_qtde, Qt::Key_Return);
        QVERIFY(j.bt_gravar_consumo->hasFocus());
        QTest::keyClick(j.bt_gravar_consumo, Qt::Key_Return); // Enter on the focused button records
        QCOMPARE(itens(), 1);
        QVERIFY(j.ed_produto_codigo->hasFocus());
    }

    void gravarCalculaEImprime()
    {
        // Set here on its own, so this test does not depend on init's value for 000030.
        t.pdv->exec(QStringLiteral("update estoque set IMP_ALVO = '1' where codigo = '000030'"));
        TfrmPrincipal &j = abrirMesa7();
        const double antes = j.ed_total_vuvavir->valor();
        noLocalizador([](TfrmLoc_produto *d) {
            d->grid->setFocus();
            // Row 0 of the two "555" matches is 000030.
            d->grid->selectRow(0);
            QTest::keyClick(d->grid, Qt::Key_Return);
        });
        digitarProduto(j, QStringLiteral("555"));
        QCOMPARE(j.ed_produto_codigo->text(), QStringLiteral("000030"));
        j.ed_qtde->setText(QStringLiteral("2,5"));
        j.ed_unitario->setText(QStringLiteral("4,00"));
        j.ed_produto_nome->setText(QStringLiteral("PÃO D'ÁGUA SEM SAL"));
        // Overriding quantity and price recomputes the total: 2.5 × 4.00 = 10.00.
        QCOMPARE(j.ed_total->valor(), 10.0); // follows what was typed
        QTest::mouseClick(j.bt_gravar_consumo, Qt::LeftButton);

        const QVariantList row = ultimoItem();
        QCOMPARE(row.value(0).toInt(), 7);
        QCOMPARE(row.value(1).toString(), QStringLiteral("000030"));
        QCOMPARE(row.value(2).toDouble(), 2.5);
        QCOMPARE(row.value(3).toDouble(), 4.0);
        QCOMPARE(row.value(4).toDouble(), 10.0);
        // The edited name is stored, not the catalog's.
        QCOMPARE(row.value(5).toString(), QStringLiteral("PÃO D'ÁGUA SEM SAL"));
        QCOMPARE(row.value(6).toInt(), 0);
        // The table's running total grows by exactly the recorded line.
        QCOMPARE(j.ed_total_vuvavir->valor(), antes + 10.0);
        QVERIFY(j.ed_produto_codigo->text().isEmpty());
        // After recording, the line is emptied and the record button is disabled.
        QVERIFY(!j.bt_gravar_consumo->isEnabled());
        QCOMPARE(j.ed_unidade->text(), QStringLiteral("UN"));

        esperarImpressao(j, pastaCozinha(), 1);
        QCOMPARE(pdfs(pastaCozinha()).constFirst(), QStringLiteral("2026-12-12_21-30-05_001.pdf")); // named by the window's clock
        const QString texto = textoDoPdf(QDir(pastaCozinha()).filePath(pdfs(pastaCozinha()).constFirst()));
        QVERIFY2(texto.contains(QStringLiteral("PEDIDO MESA - 7")), qPrintable(texto));
        QVERIFY2(texto.contains(QStringLiteral("PÃO D'ÁGUA SEM SAL")), qPrintable(texto));
        // The quantity appears with the locale's decimal comma.
        QVERIFY2(texto.contains(QStringLiteral("2,5")), qPrintable(texto));
        QVERIFY(Mensagens::Teste::registro().isEmpty());
    }

    void escolhaDaImpressora_data()
    {
        QTest::addColumn<int>("habilita");
        QTest::addColumn<QString>("produto");
        QTest::addColumn<bool>("cozinha");
        // HABILITA_IMP_COZ 1 sends every ticket to the default printer, even for an IMP_ALVO 1
        // product.
        QTest::newRow("HABILITA_IMP_COZ 1: sempre a padrão") << 1 << "000030" << false;
        QTest::newRow("IMP_ALVO 1: a da cozinha") << 0 << "000030" << true;
        QTest::newRow("IMP_ALVO 0: a padrão") << 0 << "000012" << false;
        // A product with no estoque row goes to the default printer.
        QTest::newRow("sem estoque: a padrão") << 0 << "000040" << false;
    }
    void escolhaDaImpressora()
    {
        QFETCH(int, habilita);
        QFETCH(QString, produto);
        QFETCH(bool, cozinha);
        t.pdv->exec(QStringLiteral("update parametros set HABILITA_IMP_COZ = ?"), {habilita});
        TfrmPrincipal &j = abrirMesa7();
        digitarProduto(j, produto);
        QTest::mouseClick(j.bt_gravar_consumo, Qt::LeftButton);
        esperarImpressao(j, cozinha ? pastaCozinha() : pastaPadrao(), 1);
        // The other printer's folder must stay empty.
        QVERIFY(pdfs(cozinha ? pastaPadrao() : pastaCozinha()).isEmpty());
    }

    void ticketDaLinhaDestaEstacao()
    {
        QFETCH_GLOBAL(bool, mariadb);
        if (mariadb)
            QSKIP("MariaDB does not let a trigger insert into its own table");
        // Another station's item lands right after ours, before the ticket
        // is read.
        t.loja->exec(QStringLiteral("create trigger outra_estacao after insert on r000002 when new.cod_mesa = 7 begin "
                                    "insert into r000002 (cod_mesa, cod_produto, qtde, unitario, total, produto, cancelado) "
                                    "values (9, '000040', 1, 1, 1, 'ITEM DA OUTRA ESTACAO', 0); end"));
        TfrmPrincipal &j = abrirMesa7();
        digitarProduto(j, QStringLiteral("12"));
        QTest::mouseClick(j.bt_gravar_consumo, Qt::LeftButton);
        // Two rows: this item and the one the trigger adds under table 9 right after it.
        QCOMPARE(itens(), 2);
        esperarImpressao(j, pastaPadrao(), 1);
        const QString texto = textoDoPdf(QDir(pastaPadrao()).filePath(pdfs(pastaPadrao()).constFirst()));
        QVERIFY2(texto.contains(QStringLiteral("CAFÉ COM LEITE")), qPrintable(texto));
        // The ticket holds only this station's line, not the newer row added by the trigger.
        QVERIFY2(!texto.contains(QStringLiteral("OUTRA")), qPrintable(texto));
    }

    void impressoraQueFalhaNaoPerdeOItem()
    {
        // A port name no printer answers to, so printing fails.
        t.pdv->exec(QStringLiteral("update parametros set IMPRESSORA_COZINHA_PORTA = 'COZINHA_QUE_NAO_EXISTE'"));
        TfrmPrincipal &j = abrirMesa7();
        digitarProduto(j, QStringLiteral("30"));
        QTest::mouseClick(j.bt_gravar_consumo, Qt::LeftButton);
        QCOMPARE(itens(), 1);
        QCOMPARE(j.ed_total_vuvavir->valor(), 4.0);
        // The item is stored, the total is updated and the line is emptied, in spite of the
        // printing failure.
        QVERIFY(j.ed_produto_codigo->text().isEmpty());
        // The printing warning arrives asynchronously, so this polls until it is logged.
        QTRY_COMPARE(Mensagens::Teste::registro().size(), 1);
        const Mensagens::Registro aviso = Mensagens::Teste::registro().constFirst();
        QVERIFY2(aviso.texto.contains(QStringLiteral("O item foi gravado")), qPrintable(aviso.texto));
        QVERIFY2(aviso.texto.contains(QStringLiteral("COZINHA_QUE_NAO_EXISTE")), qPrintable(aviso.texto));
        // Pressing again records nothing more: the line is empty.
        QTest::mouseClick(j.bt_gravar_consumo, Qt::LeftButton);
        QCOMPARE(itens(), 1);
    }

    void pontoDaQuantidadeEDecimal()
    {
        TfrmPrincipal &j = abrirMesa7();
        noLocalizador([](TfrmLoc_produto *d) {
            // The dialog's quantity takes a dot too: "0.500" becomes 0.5.
            d->edit_qt->setText(QStringLiteral("0.500"));
            d->grid->setFocus();
            d->grid->selectRow(0);
            QTest::keyClick(d->grid, Qt::Key_Return);
        });
        digitarProduto(j, QStringLiteral("555"));
        QCOMPARE(j.ed_qtde->valor(), 0.5);
        // Typed in the field itself, with the keypad's dot, once the
        // window has the keyboard back.
        QTRY_VERIFY(j.ed_qtde->hasFocus());
        // The dot typed into the field itself is kept as typed and still read as a decimal point.
        QTest::keyClicks(j.ed_qtde, QStringLiteral("0.25"));
        QCOMPARE(j.ed_qtde->text(), QStringLiteral("0.25"));
        QCOMPARE(j.ed_qtde->valor(), 0.25);
        QTest::keyClicks(j.ed_qtde, QStringLiteral("x"));
        // The letter is refused; the text stays "0.25".
        QCOMPARE(j.ed_qtde->text(), QStringLiteral("0.25")); // only what makes a number
    }

    void totalNaoPerdeCentavos()
    {
        // 0,125 kg at 9,99 is 1,24875: shown as 1,25, summed as it is.
        TfrmPrincipal &j = abrirMesa7();
        // The same line is recorded twice.
        for (int vez = 0; vez < 2; ++vez) {
            digitarProduto(j, QStringLiteral("20"));
            j.ed_qtde->setValor(0.125);
            j.ed_unitario->setValor(9.99);
            QTest::mouseClick(j.bt_gravar_consumo, Qt::LeftButton);
        }
        QCOMPARE(itens(), 2);
        // Each line is 0.125 × 9.99 = 1.24875, so the sum is 2.4975. The exact comparison shows
        // the unrounded totals are summed.
        QCOMPARE(j.ed_total_vuvavir->valor(), 0.125 * 9.99 * 2);
        // Only the display rounds: 2.4975 is shown as 2,50.
        QCOMPARE(j.ed_total_vuvavir->text(), QStringLiteral("2,50"));
        // The stored totals add up to the same value the window keeps.
        QCOMPARE(t.loja->valor(QStringLiteral("select sum(total) from r000002")).toDouble(), j.ed_total_vuvavir->valor());
    }

    void focoDeVoltaNaoReligaABalanca()
    {
        TfrmPrincipal &j = abrirMesa7();
        digitarProduto(j, QStringLiteral("40"));
        QVERIFY(j.ed_qtde->hasFocus());
        QVERIFY(j.bt_balanca->isEnabled());
        // A click in the quantity field disables the scale button.
        QTest::mouseClick(j.ed_qtde, Qt::LeftButton); // a click in the quantity switches the scale off
        QVERIFY(!j.bt_balanca->isEnabled());
        // The focus comes back with the window (after a dialog, a message
        // box, the menu): not the waiter moving into the field.
        for (Qt::FocusReason motivo : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
            QFocusEvent volta(QEvent::FocusIn, motivo);
            // Focus coming back with the window or after a popup leaves the button disabled.
            QApplication::sendEvent(j.ed_qtde, &volta);
            QVERIFY(!j.bt_balanca->isEnabled());
        }
        QFocusEvent tab(QEvent::FocusIn, Qt::TabFocusReason);
        // Moving in with Tab enables the scale button again.
        QApplication::sendEvent(j.ed_qtde, &tab);
        QVERIFY(j.bt_balanca->isEnabled());
    }

    void itemGravadoSemChaveNaoGravaDeNovo()
    {
        QFETCH_GLOBAL(bool, mariadb);
        // A store whose item key is filled by a trigger: the engine tells no
        // key for the inserted row.
        if (mariadb) {
            // MariaDB: codigo loses its automatic numbering and a trigger fills it, so the insert
            // reports no key.
            t.loja->exec(QStringLiteral("alter table r000002 modify codigo integer not null"));
            t.loja->exec(QStringLiteral("create trigger chave_r000002 before insert on r000002 for each row "
                                        "set new.codigo = (select coalesce(max(codigo), 0) + 1 from r000002)"));
        } else {
            // SQLite: the table is moved behind a view with an INSTEAD OF trigger, so inserting
            // through the view gives no key.
            t.loja->exec(QStringLiteral("alter table r000002 rename to r000002_dados"));
            t.loja->exec(QStringLiteral("create view r000002 as select * from r000002_dados"));
            t.loja->exec(QStringLiteral("create trigger chave_r000002 instead of insert on r000002 begin "
                                        "insert into r000002_dados (cod_mesa, cod_produto, qtde, unitario, total, produto, cancelado) "
                                        "values (new.cod_mesa, new.cod_produto, new.qtde, new.unitario, new.total, new.produto, "
                                        "new.cancelado); end"));
        }
        TfrmPrincipal &j = abrirMesa7();
        digitarProduto(j, QStringLiteral("12"));
        QTest::mouseClick(j.bt_gravar_consumo, Qt::LeftButton);
        QCOMPARE(itens(), 1);
        QVERIFY(j.ed_produto_codigo->text().isEmpty());
        QVERIFY(!j.bt_gravar_consumo->isEnabled());
        // Recorded once, the line emptied, the total 7.50.
        QCOMPARE(j.ed_total_vuvavir->valor(), 7.5);
        // The ticket is made from the item before it is stored, not read
        // back by its key: it prints all the same.
        QTRY_COMPARE(QDir(pastaPadrao()).entryList({QStringLiteral("*.pdf")}).size(), 1);
        // On failure, the output shows the first logged message.
        QVERIFY2(Mensagens::Teste::registro().isEmpty(), qPrintable(Mensagens::Teste::registro().constFirst().texto));
        QTest::mouseClick(j.bt_gravar_consumo, Qt::LeftButton);
        // A second click finds an empty line and stores nothing.
        QCOMPARE(itens(), 1);
    }

    void f10SoComBalancaHabilitada()
    {
        TfrmPrincipal &j = abrirMesa7();
        // With focus in the product field the scale button is off, so F10 does nothing.
        QTest::keyClick(&j, Qt::Key_F10); // in the product field "Balança" is off
        QVERIFY(Mensagens::Teste::registro().isEmpty());
        digitarProduto(j, QStringLiteral("40"));
        QVERIFY(j.bt_balanca->isEnabled());
        QTest::keyClick(&j, Qt::Key_F10);
        QCOMPARE(Mensagens::Teste::registro().size(), 1);
        // The scale was asked for, and reports that none is configured.
        QCOMPARE(Mensagens::Teste::registro().constFirst().texto, TfrmBalanca::kSemBalanca); // no scale configured
        QTRY_VERIFY(j.bt_gravar_consumo->hasFocus());
        // The quantity stays at 1 and focus moves on to the record button.
        QCOMPARE(j.ed_qtde->valor(), 1.0);
    }

    // A note typed and tapped together, shown on the line, stored with the
    // item in the same insert, printed under the product (PDF and ESC/POS,
    // in bold) and listed by the review; the line and its note go together.
    void observacaoGravadaEImpressa_data()
    {
        QTest::addColumn<bool>("escpos");
        QTest::newRow("pdf") << false;
        QTest::newRow("escpos") << true;
    }
    void observacaoGravadaEImpressa()
    {
        QFETCH(bool, escpos);
        // A fake ESC/POS printer; its name becomes the kitchen port for the escpos row.
        ImpressoraFalsa impressora;
        if (escpos)
            t.pdv->exec(QStringLiteral("update parametros set IMPRESSORA_COZINHA_PORTA = ?"), {impressora.nome()});
        TfrmPrincipal &j = abrirMesa7();
        // The note button stays disabled until a product is on the line.
        QVERIFY(!j.bt_observacao->isEnabled()); // no product yet
        digitarProduto(j, QStringLiteral("30"));
        QVERIFY(j.bt_observacao->isEnabled());
        QVERIFY(j.ed_qtde->hasFocus());
        const QString nota = QStringLiteral("SEM CEBOLA, SEM TOMATE, bem tostado");
        bool viu = false;
        naObservacao([&](TfrmObservacao *d) {
            viu = true;
            QCOMPARE(d->windowTitle(), QStringLiteral("Observação do Item"));
            QCOMPARE(d->lbTitulo()->text(), QStringLiteral("Observação do Item"));
            QCOMPARE(d->lb_produto->text(), QStringLiteral("PÃO D'ÁGUA"));
            QCOMPARE(d->teclado->layout(), TecladoToque::Layout::Completo);
            // The built-in list is used when no observacoes.txt is present.
            QCOMPARE(d->notas.size(), ObservacoesRapidas::padrao().size()); // no file: the built-in list
            QTRY_VERIFY(d->ed_observacao->hasFocus());
            tocarNota(d, QStringLiteral("SEM CEBOLA"));
            tocarNota(d, QStringLiteral("SEM TOMATE"));
            // Tapped notes are joined with ", ".
            QCOMPARE(d->ed_observacao->text(), QStringLiteral("SEM CEBOLA, SEM TOMATE"));
            QVERIFY(d->ed_observacao->hasFocus());
            QTest::keyClicks(d->ed_observacao, QStringLiteral(", bem tostado"));
            QTest::mouseClick(d->bt_confirmar, Qt::LeftButton);
        });
        // The dialog hook is armed first, since the click runs the dialog's exec().
        QTest::mouseClick(j.bt_observacao, Qt::LeftButton);
        QVERIFY(viu);
        QCOMPARE(j.observacao(), nota);
        // The note is kept on the window and shown on the line before recording.
        QCOMPARE(j.lb_observacao->text(), nota);
        QTRY_VERIFY(j.ed_qtde->hasFocus());
        QTest::mouseClick(j.bt_gravar_consumo, Qt::LeftButton);

        // The note is stored in complemento.
        QCOMPARE(t.loja->valor(QStringLiteral("select complemento from r000002 where cod_mesa = 7")).toString(), nota);
        QVERIFY(j.lb_observacao->text().isEmpty());
        QVERIFY(j.observacao().isEmpty());
        // Recording clears the note and disables the note button along with the line.
        QVERIFY(!j.bt_observacao->isEnabled());
        // Reads through ConsumoStore, the same path the review list uses.
        const QList<ItemConsumo> revisao = ConsumoStore(t.loja->conexao()).itens(7);
        QCOMPARE(revisao.size(), 1);
        QCOMPARE(revisao.first().complemento, nota); // the review's "Observação"

        if (escpos) {
            // The bold prefix followed by the start of the note in CP860. "tostado" is checked
            // separately, so the check does not depend on where the note wraps.
            const QByteArray negrito = QByteArray("\x1b!\x08", 3) + EscPos::paraCp860(QStringLiteral("OBS: SEM CEBOLA,"));
            QTRY_VERIFY(impressora.recebido().contains(negrito));
            QVERIFY(impressora.recebido().contains(EscPos::paraCp860(QStringLiteral("tostado"))));
        } else {
            esperarImpressao(j, pastaCozinha(), 1);
            // simplified() collapses the layout's spacing, so product, quantity 1 and note read as
            // one run.
            const QString texto = textoDoPdf(QDir(pastaCozinha()).filePath(pdfs(pastaCozinha()).constFirst())).simplified();
            QVERIFY2(texto.contains(QStringLiteral("PÃO D'ÁGUA 1 OBS: ") + nota), qPrintable(texto));
        }
        QVERIFY(Mensagens::Teste::registro().isEmpty());
    }

    // Without a note the row is what it always was: the same columns as a
    // row appended with the seven columns alone, and no note on the ticket.
    void semObservacaoComoAntes()
    {
        // A row appended with the seven columns alone, for comparison.
        t.loja->exec(QStringLiteral("insert into r000002 (cod_mesa, cod_produto, qtde, unitario, total, produto, cancelado) "
                                    "values (7, '000030', 1, 4, 4, 'PÃO D''ÁGUA', 0)"));
        TfrmPrincipal &j = abrirMesa7();
        digitarProduto(j, QStringLiteral("30"));
        QTest::mouseClick(j.bt_gravar_consumo, Qt::LeftButton);
        QCOMPARE(itens(), 2);
        Consulta q(t.loja->conexao(), QStringLiteral("select * from r000002 order by codigo"));
        q.executar();
        QList<QVariantList> linhas;
        while (q.proxima()) {
            QVariantList l;
            // Columns 1 to 10; column 0, the key, always differs between the two rows.
            for (int c = 1; c < 11; ++c) // every column but the key
                l << q.valor(c);
            linhas << l;
        }
        QCOMPARE(linhas.size(), 2);
        // The two rows match column for column, so without a note nothing else is written.
        QCOMPARE(linhas.at(1), linhas.at(0));
        esperarImpressao(j, pastaCozinha(), 1);
        const QString texto = textoDoPdf(QDir(pastaCozinha()).filePath(pdfs(pastaCozinha()).constFirst()));
        QVERIFY2(!texto.contains(QStringLiteral("OBS")), qPrintable(texto));
    }

    // Esc leaves the note as it was; an emptied note is no note; a new
    // product or an emptied line takes the note away with it.
    void observacaoSegueALinha()
    {
        TfrmPrincipal &j = abrirMesa7();
        digitarProduto(j, QStringLiteral("12"));
        // Confirms the dialog with Return after setting its text.
        const auto confirmar = [&](const QString &texto) {
            f7(j, [texto](TfrmObservacao *d) {
                d->ed_observacao->setText(texto);
                QTest::keyClick(d->ed_observacao, Qt::Key_Return);
            });
        };
        confirmar(QStringLiteral("  SEM AÇÚCAR  "));
        // Surrounding spaces are trimmed.
        QCOMPARE(j.observacao(), QStringLiteral("SEM AÇÚCAR"));
        QString vistoAoAbrir;
        f7(j, [&](TfrmObservacao *d) {
            vistoAoAbrir = d->ed_observacao->text();
            d->ed_observacao->setText(QStringLiteral("OUTRA COISA"));
            QTest::keyClick(d->ed_observacao, Qt::Key_Escape);
        });
        // Reopening shows the current note.
        QCOMPARE(vistoAoAbrir, QStringLiteral("SEM AÇÚCAR"));
        // Esc throws the edit away.
        QCOMPARE(j.observacao(), QStringLiteral("SEM AÇÚCAR"));
        // The title bar's button closes the dialog like Esc.
        f7(j, [](TfrmObservacao *d) { QTest::mouseClick(d->botaoTitulo(), Qt::LeftButton); });
        QCOMPARE(j.observacao(), QStringLiteral("SEM AÇÚCAR"));
        confirmar(QStringLiteral("   "));
        // A note of spaces only becomes no note.
        QCOMPARE(j.observacao(), QString());

        confirmar(QStringLiteral("SEM GELO"));
        digitarProduto(j, QStringLiteral("20")); // another product: a new line
        // Taking another product starts a new line without the note.
        QCOMPARE(j.observacao(), QString());
        QCOMPARE(j.lb_observacao->text(), QString());
        confirmar(QStringLiteral("SEM GELO"));
        digitarProduto(j, QStringLiteral("XYZ")); // nothing found: the line is emptied
        QCOMPARE(j.observacao(), QString());
        // A miss empties the line, drops the note and disables the note button.
        QVERIFY(!j.bt_observacao->isEnabled());
        // Clears the "Produto não encontrado!" message from the miss.
        Mensagens::Teste::limpar();
        f7(j); // nothing to note: F7 does nothing
        // No product, so no dialog opens and no message is shown.
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(Mensagens::Teste::registro().isEmpty());
    }

    // The column's width is the most that can be typed: more is refused as
    // it is typed, a quick note that would pass it is refused whole.
    void observacaoLongaDemais()
    {
        TfrmPrincipal &j = abrirMesa7();
        digitarProduto(j, QStringLiteral("12"));
        // 96 characters leave room for 4 more within the 100 limit.
        const QString cheia = QString(96, QLatin1Char('A'));
        QString digitado, aviso, depoisDaNota;
        f7(j, [&](TfrmObservacao *d) {
            QCOMPARE(d->ed_observacao->maxLength(), 100);
            d->ed_observacao->setText(cheia);
            // ", SEM CEBOLA" is 12 characters, and 96 + 12 = 108 > 100, so the note is refused
            // whole and a warning is shown.
            tocarNota(d, QStringLiteral("SEM CEBOLA")); // ", SEM CEBOLA" does not fit
            depoisDaNota = d->ed_observacao->text();
            QVERIFY(!d->lb_aviso->text().isEmpty());
            // Of the six letters only "BCDE" fit, reaching exactly 100.
            QTest::keyClicks(d->ed_observacao, QStringLiteral("BCDEFG"));
            digitado = d->ed_observacao->text();
            aviso = d->lb_aviso->text();
            QCOMPARE(d->lb_contador->text(), QStringLiteral("100/100"));
            QTest::keyClick(d->ed_observacao, Qt::Key_Return);
        });
        QCOMPARE(depoisDaNota, cheia);
        QCOMPARE(digitado, cheia + QStringLiteral("BCDE"));
        QCOMPARE(aviso, QStringLiteral("Cabem no máximo 100 caracteres."));
        QTest::mouseClick(j.bt_gravar_consumo, Qt::LeftButton);
        // All 100 characters reach the database.
        QCOMPARE(t.loja->valor(QStringLiteral("select complemento from r000002")).toString(), cheia + QStringLiteral("BCDE"));
    }

    // CFG/observacoes.txt beside cfg.ini gives the buttons; a file that
    // cannot be read is told once, and the built-in list is used.
    void observacoesDoArquivo_data()
    {
        QTest::addColumn<bool>("legivel");
        QTest::newRow("arquivo") << true;
        QTest::newRow("ilegível") << false;
    }
    void observacoesDoArquivo()
    {
        QFETCH(bool, legivel);
        const QString arquivo = t.pasta.filePath(QStringLiteral("observacoes.txt"));
        // Removes what either row may have left: a file or a folder.
        QFile::remove(arquivo);
        QDir(arquivo).removeRecursively();
        if (legivel) {
            QFile f(arquivo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The line starting with ";" and the blank line give no buttons, so two buttons
            // remain.
            f.write("; da casa\nSEM CEBOLA ROXA\n\nCAPRICHA NO BACON\n");
        } else {
            // A folder with the file's name cannot be read as a file.
            QVERIFY(QDir().mkpath(arquivo)); // a folder where the file should be
        }
        TfrmPrincipal &j = abrirMesa7();
        digitarProduto(j, QStringLiteral("12"));
        // Opened twice, so that the single message checked below shows the unreadable file is
        // reported only once.
        for (int vez = 0; vez < 2; ++vez) {
            QStringList botoes;
            f7(j, [&](TfrmObservacao *d) {
                for (TeclaToque *b : std::as_const(d->notas))
                    botoes << b->text();
                QTest::keyClick(d->ed_observacao, Qt::Key_Escape);
            });
            const QStringList esperadas = legivel ? QStringList{QStringLiteral("SEM CEBOLA ROXA"), QStringLiteral("CAPRICHA NO BACON")}
                                                  : ObservacoesRapidas::padrao();
            QCOMPARE(botoes, esperadas);
        }
        const auto msgs = Mensagens::Teste::registro();
        QCOMPARE(msgs.size(), legivel ? 0 : 1);
        if (!legivel) {
            // The unreadable file is reported once, titled "Atenção", naming the file.
            QCOMPARE(msgs.first().titulo, QStringLiteral("Atenção"));
            QVERIFY2(msgs.first().texto.contains(QStringLiteral("observacoes.txt")), qPrintable(msgs.first().texto));
        }
        // Cleans up, so that later tests get the built-in list.
        QDir(arquivo).removeRecursively();
        QFile::remove(arquivo);
    }

    // F10 follows the scale button's own setting: the quantity field gave
    // it, and a free table's click (which disables the entry panel) does
    // not take it away.
    void f10SegueOProprioBotao()
    {
        TfrmPrincipal &j = abrirMesa7();
        digitarProduto(j, QStringLiteral("40"));
        // Table 5 is not open in init; clicking it disables the entry panel and, with it, the
        // scale button.
        QTest::mouseClick(j.mapa().botao(5), Qt::LeftButton); // a free table: nothing selected
        QVERIFY(!j.pn_consumo->isEnabled());
        QVERIFY(!j.bt_balanca->isEnabled()); // the trap: false with its panel
        // F10 still asks for the scale, following the button's own setting rather than its
        // disabled state.
        QTest::keyClick(&j, Qt::Key_F10);
        QCOMPARE(Mensagens::Teste::registro().size(), 1);
        QCOMPARE(Mensagens::Teste::registro().constFirst().texto, TfrmBalanca::kSemBalanca); // the scale was asked for
    }

    // Another station closed the table after it was selected here: the
    // item is refused with a message instead of landing under a number
    // that is no longer open.
    void mesaEncerradaEmOutraEstacaoNaoGrava()
    {
        TfrmPrincipal &j = abrirMesa7();
        // Deletes table 7's row behind the window's back, as a close on another station would.
        t.loja->exec(QStringLiteral("delete from r000001 where codigo = 7"));
        digitarProduto(j, QStringLiteral("12"));
        QTest::mouseClick(j.bt_gravar_consumo, Qt::LeftButton);
        // Nothing is stored, and a single message explains why.
        QCOMPARE(itens(), 0);
        QCOMPARE(Mensagens::Teste::registro().size(), 1);
        QVERIFY2(Mensagens::Teste::registro().constFirst().texto.contains(QStringLiteral("foi encerrada em outra estação")),
                 qPrintable(Mensagens::Teste::registro().constFirst().texto));
    }

    // What must be settled before the item is stored (its ticket in the
    // outbox) runs while the store works, and the commit waits for it: no
    // other station sees the item before it returns, every one after.
    void commitEsperaOTicket()
    {
        TfrmPrincipal &j = abrirMesa7();
        ServicoImpressao impressao(QStringLiteral("pdf:") + pastaCozinha());
        // A recording built by hand, on the window's module with its own PDF printing service, to
        // reach the callback of gravar.
        GravacaoConsumo gravacao(*j.frmModulo(), impressao, Relogio());
        ItemNovo item;
        item.codMesa = 7;
        item.codProduto = QStringLiteral("000012");
        item.qtde = 1;
        item.unitario = item.total = 7.5;
        item.produto = QStringLiteral("CAFÉ COM LEITE");
        QList<int> vistosAntes;
        // The callback polls the item count for 150 ms while the recording is still open.
        gravacao.gravar(item, [&] {
            // Long enough for a commit that did not wait to show. Runs on
            // the station's disk worker: a connection of its own.
            ConexaoBanco olhar(QStringLiteral("antes_do_commit"));
            // A separate connection with the store's settings sees only what has been committed.
            olhar.definirConfig(t.loja->config());
            QElapsedTimer relogio;
            relogio.start();
            while (relogio.elapsed() < 150) {
                Consulta q(olhar, QStringLiteral("select count(*) from r000002"));
                q.executar();
                // -1 would mark a query that returned no row.
                vistosAntes << (q.proxima() ? q.valor(0).toInt() : -1);
            }
        });
        QVERIFY(!vistosAntes.isEmpty());
        // Every count taken inside the callback is 0; only after gravar returns is the item
        // visible.
        QCOMPARE(vistosAntes, QList<int>(vistosAntes.size(), 0));
        QCOMPARE(itens(), 1);
    }

    void semMesaNaoGrava()
    {
        // No table is selected, so lb_mesa still shows "---".
        TfrmPrincipal &j = t.abrir(t.ambiente());
        digitarProduto(j, QStringLiteral("12"));
        QTest::mouseClick(j.bt_gravar_consumo, Qt::LeftButton);
        QCOMPARE(itens(), 0);
        QCOMPARE(Mensagens::Teste::registro().size(), 1);
        // The message names the "---" held by lb_mesa.
        QCOMPARE(Mensagens::Teste::registro().constFirst().texto, QStringLiteral("'---' is not a valid integer value"));
        QCOMPARE(j.ed_produto_codigo->text(), QStringLiteral("000012")); // the line keeps its contents
    }
};

int main(int argc, char *argv[])
{
    // TstLancamento holds its JanelaTeste as a member, so the application must exist before the
    // test object is built.
    QApplication app(argc, argv);
    TstLancamento teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_lancamento.moc"
