// Table map, table selection and service panel, table cancellation: the
// real main window offscreen, on SQLite and (under scripts/test) MariaDB.
#include "apoio/janela_teste.h"
#include "botao_glow.h"
#include "convencoes.h"
#include "edit_numerico.h"
#include "mapa_mesas.h"
#include "modulo.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

namespace {

// True only when the button holds the very image that imgVerm returns (same cache key), not merely
// one that looks the same; this is how the tests tell an open table's red paint.
bool vermelho(TfrmPrincipal &j, int tag)
{
    return j.mapa().botao(tag)->imagem().cacheKey() == j.mapa().imgVerm().cacheKey();
}

QString celula(TfrmPrincipal &j, int linha, int coluna)
{
    const QTableWidgetItem *item = j.mapa().grid()->item(linha, coluna);
    // A cell with no item reads as an empty QString, so the tests compare unused cells with
    // QString().
    return item ? item->text() : QString();
}

// Answers the supervisor password dialog once it is up: types the password
// and presses Enter, or presses "Sair" when senha is empty.
void responderSenha(const QString &senha)
{
    // Queued with a zero delay so it runs inside the modal loop of the password dialog, which the
    // click that follows opens and which blocks until the dialog closes.
    QTimer::singleShot(0, qApp, [senha] {
        QWidget *d = QApplication::activeModalWidget();
        // Polls until the dialog is really the active modal widget, since the queued call may run
        // before it is shown.
        QTRY_VERIFY(d = QApplication::activeModalWidget());
        if (senha.isEmpty()) {
            // btn_cancelar is the "Sair" button; pressing it leaves without a password.
            QTest::mouseClick(d->findChild<QWidget *>(QStringLiteral("btn_cancelar")), Qt::LeftButton);
            return;
        }
        auto *campo = d->findChild<QLineEdit *>(QStringLiteral("ed_senha"));
        campo->setText(senha);
        QTest::keyClick(campo, Qt::Key_Return);
    });
}

} // namespace

class TstMapa : public QObject
{
    Q_OBJECT

    JanelaTeste t;

    // QT_MESA is written before the window opens; qtMesa checks which buttons are visible right
    // after abrir returns.
    TfrmPrincipal &abrir(int qtMesa = 40)
    {
        t.pdv->exec(QStringLiteral("update parametros set QT_MESA = ?"), {qtMesa});
        return t.abrir(t.ambiente());
    }
    void abrirMesa(int codigo, const QString &funcionario = QStringLiteral("000001"))
    {
        // The fixed date and time here are what selecionarMesaAberta expects in lb_data and
        // lb_hora.
        t.loja->exec(QStringLiteral("insert into r000001 (codigo, data, hora, cod_funcionario) values (?, ?, ?, ?)"),
                     {codigo, QDate(2026, 12, 12), QStringLiteral("21:05:09"), funcionario});
    }
    void item(int mesa, const QString &produto, double total, int cancelado = 0)
    {
        // qtde is 1 and unitario equals total, so each row adds exactly total to the table's sum
        // unless cancelado is set.
        t.loja->exec(QStringLiteral("insert into r000002 (cod_mesa, cod_produto, qtde, unitario, total, produto, cancelado) "
                                    "values (?, ?, 1, ?, ?, 'X', ?)"),
                     {mesa, produto, total, total, cancelado});
    }

private slots:
    // Every test runs once per row here, first on SQLite and then on MariaDB.
    void initTestCase_data()
    {
        QTest::addColumn<bool>("mariadb");
        QTest::newRow("sqlite") << false;
        QTest::newRow("mariadb") << true;
    }
    void initTestCase() { ConvencoesJanela::instalar(); }

    void init()
    {
        QFETCH_GLOBAL(bool, mariadb);
        // The previous window is dropped before its databases are made again.
        t.janela.reset();
        CRIAR_BANCOS_OU_PULAR(t, mariadb);
        // Attendant 000001 is the name shown for tables opened by default in abrirMesa.
        t.loja->exec(QStringLiteral("insert into c000008 (codigo, nome, f_vendedor) values ('000001', 'ANA PAULA', 1)"));
        t.loja->exec(QStringLiteral("insert into c000025 (codigo, produto, unidade, precovenda) values ('000001', 'CHOPP', 'UN', 9.9)"));
        // The cancellation tests use 1234 as the supervisor password.
        t.pdv->exec(QStringLiteral("insert into adm (codigo, nome, info2, info3) values (1, 'SUP', 1234, 4)"));
    }

    void qtMesa_data()
    {
        QTest::addColumn<int>("qtMesa");
        QTest::addColumn<int>("visiveis");
        QTest::newRow("12") << 12 << 12;
        // With 80, the tests still expect only buttons tagged up to 60 to be visible.
        QTest::newRow("80 mostra os 60") << 80 << 60;
        QTest::newRow("0 nenhum") << 0 << 0;
    }
    void qtMesa()
    {
        QFETCH(int, qtMesa);
        QFETCH(int, visiveis);
        TfrmPrincipal &j = abrir(qtMesa);
        for (BotaoGlow *b : j.mapa().botoes())
            QCOMPARE(b->isVisible(), b->tag() <= visiveis);
        // Numbers are zero-padded to three digits in both the text and the object name.
        QCOMPARE(j.mapa().botao(12)->text(), QStringLiteral("012"));
        QCOMPARE(j.mapa().botao(12)->objectName(), QStringLiteral("bt_mesa_012"));
    }

    void pinturaEGrid()
    {
        for (int n : {150, 7, 75, 99, 117, 40})
            abrirMesa(n);
        TfrmPrincipal &j = abrir(30);
        const qint64 gravar = j.bt_gravar_consumo->imagem().cacheKey();
        for (BotaoGlow *b : j.mapa().botoes())
            QCOMPARE(vermelho(j, b->tag()), b->tag() == 7 || b->tag() == 40);
        QVERIFY(!j.mapa().botao(40)->isVisible()); // painted while hidden
        // Numbers above 116 in the grid, in order of codigo; 75 and 99 nowhere.
        QCOMPARE(celula(j, 0, 0), QStringLiteral("117"));
        // Grid cells are filled left to right in ascending codigo, so 117 comes before 150 even
        // though 150 was opened first.
        QCOMPARE(celula(j, 0, 1), QStringLiteral("150"));
        QCOMPARE(celula(j, 0, 2), QString());
        // The grid stays hidden even with numbers in it.
        QVERIFY(!j.mapa().grid()->isVisible());
        QCOMPARE(j.bt_gravar_consumo->imagem().cacheKey(), gravar);
        // Opening 99 leaves bt_gravar_consumo's image unchanged and its tag at 99.
        QCOMPARE(j.bt_gravar_consumo->tag(), 99);
    }

    void gridCheioNaoLista()
    {
        // This opens 131 tables, numbered 117 to 247.
        for (int n = 117; n < 117 + 131; ++n)
            abrirMesa(n);
        TfrmPrincipal &j = abrir();
        // With 13 columns, row 9 column 12 holds the 9*13+12 = 129th number after the first:
        // 117+129 = 246.
        QCOMPARE(celula(j, 9, 12), QStringLiteral("246"));
        // Row 1 starts after 13 numbers: 117+13 = 130. 247 would be the 131st number and has no
        // cell.
        QCOMPARE(celula(j, 1, 0), QStringLiteral("130"));
        QCOMPARE(celula(j, 0, 13), QString()); // only 13 columns are used
    }

    void regrasDoGrid()
    {
        abrirMesa(118);
        TfrmPrincipal &j = abrir();
        MapaMesas &m = j.mapa();
        QCOMPARE(m.numerosNoGrid(), QList<int>{118});
        // "Place once": a number listed already is not listed again.
        m.colocarNoGridUmaVez(118);
        m.colocarNoGridUmaVez(121);
        m.colocarNoGridUmaVez(121);
        QCOMPARE(m.numerosNoGrid(), (QList<int>{118, 121}));
        // "Place even if listed": always the first empty cell.
        m.colocarNoGrid(118);
        QCOMPARE(m.numerosNoGrid(), (QList<int>{118, 121, 118}));
        QCOMPARE(celula(j, 0, 2), QStringLiteral("118"));
        // The next refresh lists every open number once.
        j.timer_mesa_abertaTimer();
        QCOMPARE(m.numerosNoGrid(), QList<int>{118});
    }

    void refreshVeOutraEstacao()
    {
        abrirMesa(7);
        abrirMesa(150);
        TfrmPrincipal &j = abrir();
        QVERIFY(vermelho(j, 7));
        // Another station closes 7 and opens 8 and 118 between two ticks.
        t.loja->exec(QStringLiteral("delete from r000001 where codigo = 7"));
        t.loja->exec(QStringLiteral("delete from r000001 where codigo = 150"));
        abrirMesa(8);
        abrirMesa(118);
        // A single tick picks up both the closed and the opened tables.
        j.timer_mesa_abertaTimer();
        QVERIFY(!vermelho(j, 7));
        QVERIFY(vermelho(j, 8));
        QCOMPARE(celula(j, 0, 0), QStringLiteral("118"));
        // 150 was closed, so the grid is left holding only 118.
        QCOMPARE(celula(j, 0, 1), QString());
        QVERIFY(j.timer_mesa_aberta.isActive());
        // A refresh that succeeds shows no message.
        QVERIFY(Mensagens::Teste::registro().isEmpty());
    }

    void refreshQueFalhaSeRecupera()
    {
        QFETCH_GLOBAL(bool, mariadb);
        abrirMesa(7);
        TfrmPrincipal &j = abrir();
        // SQLite and MariaDB rename tables with different syntax; the rename makes the refresh
        // query fail.
        const QString renomear = mariadb ? QStringLiteral("rename table r000001 to %1") : QStringLiteral("alter table r000001 rename to %1");
        const QString voltar = mariadb ? QStringLiteral("rename table %1 to r000001") : QStringLiteral("alter table %1 rename to r000001");
        t.loja->exec(renomear.arg(QStringLiteral("r000001_fora")));
        j.timer_mesa_abertaTimer();
        j.timer_mesa_abertaTimer();
        QCOMPARE(Mensagens::Teste::registro().size(), 1); // shown once, not per tick
        QCOMPARE(Mensagens::Teste::registro().constFirst().titulo, Mensagens::kTituloAplicacao);
        // A failing refresh leaves the timer running, so a later tick can recover.
        QVERIFY(j.timer_mesa_aberta.isActive());
        QVERIFY(vermelho(j, 7)); // the map keeps its last state

        t.loja->exec(voltar.arg(QStringLiteral("r000001_fora")));
        t.loja->exec(QStringLiteral("delete from r000001 where codigo = 7"));
        abrirMesa(9);
        j.timer_mesa_abertaTimer();
        QVERIFY(!vermelho(j, 7));
        QVERIFY(vermelho(j, 9));
        // Recovery adds no message to the one already shown.
        QCOMPARE(Mensagens::Teste::registro().size(), 1);
    }

    void selecionarMesaAberta()
    {
        abrirMesa(7);
        item(7, QStringLiteral("000001"), 10.5);
        item(7, QStringLiteral("000001"), 1000.0, 1);      // cancelled: left out
        item(7, QStringLiteral("999999"), 1224.0);         // not in the catalogue: counted
        item(8, QStringLiteral("000001"), 50.0);
        TfrmPrincipal &j = abrir();
        j.ed_produto_codigo->setText(QStringLiteral("ABC"));
        // The code typed beforehand shows that selecting a table clears the product field.
        QTest::mouseClick(j.mapa().botao(7), Qt::LeftButton);

        QCOMPARE(j.lb_mesa->text(), QStringLiteral("007"));
        QCOMPARE(j.lb_funci->text(), QStringLiteral("ANA PAULA"));
        QCOMPARE(j.lb_data->text(), QStringLiteral("12/12/2026"));
        QCOMPARE(j.lb_hora->text(), QStringLiteral("21:05:09"));
        // 10.5 + 1224.0 = 1234.5. The cancelled 1000.0 and table 8's 50.0 are not counted.
        QCOMPARE(j.ed_total_vuvavir->valor(), 1234.5);
        // The text is the locale's own format with two decimals.
        QCOMPARE(j.ed_total_vuvavir->text(), QLocale().toString(1234.5, 'f', 2));
        QVERIFY(j.ed_produto_codigo->text().isEmpty());
        QVERIFY(j.pn_consumo->isEnabled() && j.pn_mesa->isEnabled());
        QVERIFY(vermelho(j, 7));
    }

    void mesaSemItensESemAtendente()
    {
        // No c000008 row has code 000077, so the attendant's name comes out empty.
        abrirMesa(12, QStringLiteral("000077"));
        TfrmPrincipal &j = abrir();
        QTest::mouseClick(j.mapa().botao(12), Qt::LeftButton);
        QCOMPARE(j.lb_mesa->text(), QStringLiteral("012"));
        QCOMPARE(j.lb_funci->text(), QString());
        QCOMPARE(j.ed_total_vuvavir->valor(), 0.0);
    }

    void selecionarMesaLivre()
    {
        abrirMesa(7);
        TfrmPrincipal &j = abrir();
        QTest::mouseClick(j.mapa().botao(7), Qt::LeftButton);
        // Clicking a free table after an open one clears every field of the panel and disables
        // both panels.
        QTest::mouseClick(j.mapa().botao(5), Qt::LeftButton);
        QCOMPARE(j.lb_mesa->text(), QString());
        QCOMPARE(j.lb_funci->text(), QString());
        QCOMPARE(j.lb_data->text(), QString());
        QCOMPARE(j.lb_hora->text(), QString());
        QCOMPARE(j.ed_total_vuvavir->valor(), 0.0);
        QVERIFY(!j.pn_consumo->isEnabled() && !j.pn_mesa->isEnabled());
        QVERIFY(!vermelho(j, 5));
        QVERIFY(Mensagens::Teste::registro().isEmpty());
    }

    void cancelarMesa_data()
    {
        QTest::addColumn<int>("cancelados");   // cancelled items of table 7
        QTest::addColumn<QString>("senha");    // empty: "Sair"
        QTest::addColumn<int>("resposta");     // answer to the confirmation
        QTest::addColumn<bool>("excluida");
        QTest::addColumn<QString>("mensagem"); // first message after the password
        QTest::newRow("vazia, Sim") << 0 << "1234" << int(QMessageBox::Yes) << true << "Confirma o cancelamento desta mesa?";
        // A password with leading zeros is accepted in place of 1234.
        QTest::newRow("zeros à esquerda") << 0 << "0001234" << int(QMessageBox::Yes) << true << "Confirma o cancelamento desta mesa?";
        QTest::newRow("vazia, Não") << 0 << "1234" << int(QMessageBox::No) << false << "Confirma o cancelamento desta mesa?";
        // The two cancelled items still block cancellation, even though the table's total is zero.
        QTest::newRow("só itens cancelados") << 2 << "1234" << int(QMessageBox::Yes) << false
                                             << "Esta mesa possue consumo!\nFaça o cancelamento dos itens e posteriormente emita o seu cupom fiscal!";
        QTest::newRow("Sair") << 0 << "" << int(QMessageBox::Yes) << false << "";
    }
    void cancelarMesa()
    {
        QFETCH(int, cancelados);
        QFETCH(QString, senha);
        QFETCH(int, resposta);
        QFETCH(bool, excluida);
        QFETCH(QString, mensagem);
        abrirMesa(7);
        for (int i = 0; i < cancelados; ++i)
            item(7, QStringLiteral("000001"), 9.9, 1);
        TfrmPrincipal &j = abrir();
        QTest::mouseClick(j.mapa().botao(7), Qt::LeftButton);
        // Both answers are queued before the click, because the click blocks until the dialogs it
        // opens are closed.
        Mensagens::Teste::responder(QMessageBox::StandardButton(resposta));
        responderSenha(senha);
        QTest::mouseClick(j.bt_cancelar, Qt::LeftButton);

        const auto msgs = Mensagens::Teste::registro();
        // With "Sair" no message is shown, so the list is empty and is compared with an empty
        // string.
        QCOMPARE(msgs.isEmpty() ? QString() : msgs.constFirst().texto, mensagem);
        QCOMPARE(t.loja->valor(QStringLiteral("select count(*) from r000001 where codigo = 7")).toInt(), excluida ? 0 : 1);
        // Authorisation is cleared after each attempt, whatever the outcome.
        QVERIFY(!j.valores().autorizado); // one password, one attempt
        if (excluida) {
            QCOMPARE(j.lb_mesa->text(), QString());
            QVERIFY(!j.pn_mesa->isEnabled());
            QVERIFY(!vermelho(j, 7)); // map rebuilt at once
            // Rebuilding the map after a deletion must not add a second "Servidor:" to the title.
            QCOMPARE(j.lbTitulo->text().count(QStringLiteral("Servidor:")), 1);
            QVERIFY(j.timer_mesa_aberta.isActive());
        } else {
            QCOMPARE(j.lb_mesa->text(), QStringLiteral("007"));
        }
    }

    void cancelarSemMesaSelecionada()
    {
        TfrmPrincipal &j = abrir();
        responderSenha(QStringLiteral("1234"));
        QTest::mouseClick(j.bt_cancelar, Qt::LeftButton);
        const auto msgs = Mensagens::Teste::registro();
        QCOMPARE(msgs.size(), 1);
        QCOMPARE(msgs[0].titulo, Mensagens::kTituloAplicacao);
        // With no table selected, the password is accepted and the app-titled conversion error
        // below is the only message.
        QCOMPARE(msgs[0].texto, QStringLiteral("'---' is not a valid integer value"));
        QVERIFY(!j.valores().autorizado);
    }
};

int main(int argc, char *argv[])
{
    // QApplication is built before TstMapa, so the JanelaTeste member and the widgets it opens
    // only exist once the application does.
    QApplication app(argc, argv);
    TstMapa teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_mapa.moc"
