// Message boxes are readable whichever window opens them: the touch dialogs
// paint white letters on dark faces, and a box opened over one of them must
// not take that look. Real boxes (not the recording hook), measured on their
// rendering: the text against the box's face by the WCAG contrast ratio.
#include "apoio/janela_teste.h"
#include "apoio/modal.h"
#include "apoio/semente.h"
#include "balanca.h"
#include "botao_glow.h"
#include "convencoes.h"
#include "frm_balanca.h"
#include "loc_produto.h"
#include "mapa_mesas.h"
#include "mesa_abertura.h"
#include "mesa_consumo.h"
#include "observacao_item.h"
#include "senha.h"
#include "transf_mesa.h"
#include "valores_compartilhados.h"
#include "vuvavir.h"

#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

double luminancia(QColor c)
{
    // Linearises one sRGB channel in the 0..1 range: values up to 0.03928 are scaled by 1/12.92,
    // and brighter ones follow the 2.4 power curve.
    auto canal = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    // The WCAG weights give green the most weight, so pure white gives 1.0 and pure black gives
    // 0.0.
    return 0.2126 * canal(c.redF()) + 0.7152 * canal(c.greenF()) + 0.0722 * canal(c.blueF());
}

double razaoContraste(QColor a, QColor b)
{
    const double la = luminancia(a), lb = luminancia(b);
    // The ratio does not depend on argument order and runs from 1 (same colour) to 21. For
    // example, white on black is (1.0 + 0.05) / (0.0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Leitura
{
    QString texto;
    // Stays 0 when no label is found, so conferir then fails on both the text and the contrast.
    double contraste = 0;
};

// The box's text label as drawn: the face is the commonest colour of its
// area, the letters the colour farthest from it.
Leitura medir(QMessageBox *caixa)
{
    Leitura r;
    // Finds the box's text label by the object name QMessageBox gives it. Without it, the empty
    // reading is returned.
    auto *rotulo = caixa->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!rotulo)
        return r;
    r.texto = rotulo->text();
    // Renders the whole box offscreen as it is really drawn, with any stylesheet it inherited from
    // its parent, so the measurement sees the colours the user would see.
    const QImage imagem = caixa->grab().toImage();
    // The label's rectangle in the box's coordinates, so it indexes into the grabbed image.
    const QRect area(rotulo->mapTo(caixa, QPoint(0, 0)), rotulo->size());
    QMap<QRgb, int> contagem;
    // QRect's bottom() and right() are inclusive, hence the <= bounds. Each pixel's exact RGB
    // value is tallied.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++contagem[imagem.pixel(x, y)];
    QRgb face = 0;
    // Starting at -1 makes the first colour win at once. On a tie the strict > keeps the earlier
    // colour, which is the smaller QRgb, since QMap iterates its keys in ascending order.
    int vezes = -1;
    for (auto it = contagem.cbegin(); it != contagem.cend(); ++it)
        if (it.value() > vezes) {
            face = it.key();
            vezes = it.value();
        }
    for (auto it = contagem.cbegin(); it != contagem.cend(); ++it)
        r.contraste = std::max(r.contraste, razaoContraste(QColor(face), QColor(it.key())));
    return r;
}

} // namespace

class TstCaixas : public QObject
{
    Q_OBJECT

    JanelaTeste t;

    // The next box is measured and answered with its first button.
    static void medirProxima(DirigirModal &d, Leitura &leitura)
    {
        // Registered before the action that opens the box, so the handler is waiting when its
        // modal loop starts. Clicking a button closes the box and lets that loop return.
        d.quando<QMessageBox>([&leitura](QMessageBox *caixa) {
            leitura = medir(caixa);
            // Answers Ok when the box has it, and No otherwise.
            caixa->button(caixa->standardButtons().testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No)->click();
        });
    }

    static void conferir(const Leitura &leitura, const QString &esperado)
    {
        QCOMPARE(leitura.texto, esperado);
        // 4.5:1 is the WCAG AA minimum for normal-size text. On failure the measured ratio is
        // printed with two decimals.
        QVERIFY2(leitura.contraste >= 4.5, qPrintable(QStringLiteral("contraste %1:1").arg(leitura.contraste, 0, 'f', 2)));
    }

private slots:
    void initTestCase()
    {
        ConvencoesJanela::instalar();
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }
    void init()
    {
        t.janela.reset();
        // Skips the test when the databases cannot be created. Otherwise it seeds the standard
        // store and item 7, which the main-window test opens.
        CRIAR_BANCOS_OU_PULAR(t, false);
        Semente::lojaPadrao(*t.loja, *t.pdv);
        Semente::item(*t.loja, {7, QStringLiteral("000012"), QStringLiteral("CAFÉ COM LEITE"), 2, 7.5, 0, 118});
    }
    void cleanup()
    {
        // Turns the recording hook back on even when a test failed midway. Then it checks that no
        // window other than the main one was left open.
        Mensagens::Teste::ativar();
        QList<QWidget *> janela;
        if (t.janela)
            janela << t.janela.get();
        QVERIFY2(janelasAbertas(janela).isEmpty(), qPrintable(janelasAbertas(janela).join(QStringLiteral(", "))));
        t.janela.reset();
    }

    // The opening dialog's own boxes, on the waiter's road.
    void aberturaDeMesa_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<bool>("comEnter");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("código que não existe") << "77" << true << "Funcionário não localizado!";
        QTest::newRow("sem atendente") << "" << false << "Favor informar o atendente!";
    }
    void aberturaDeMesa()
    {
        QFETCH(QString, codigo);
        QFETCH(bool, comEnter);
        QFETCH(QString, mensagem);
        ValoresCompartilhados valores;
        Tfrmmesa_abertura a(t.loja->fachada(), valores, QStringLiteral("050"));
        a.show();
        QVERIFY(QTest::qWaitForWindowExposed(&a));
        // Disabled only after the dialog is exposed, so the real QMessageBox is shown instead of
        // being recorded.
        Mensagens::Teste::desativar();
        Leitura leitura;
        DirigirModal d;
        medirProxima(d, leitura);
        QTest::keyClicks(a.Edit1, codigo);
        if (comEnter)
            QTest::keyClick(a.Edit1, Qt::Key_Return);
        else
            QTest::mouseClick(a.bt_confirmar, Qt::LeftButton);
        QVERIFY2(d.ok(), qPrintable(d.falha()));
        conferir(leitura, mensagem);
    }

    // The review opened from the main window: a transfer with nothing ticked.
    void consumoDaMesa()
    {
        TfrmPrincipal &j = t.abrir(t.ambiente());
        QTest::mouseClick(j.mapa().botao(7), Qt::LeftButton);
        QCOMPARE(j.lb_mesa->text(), QStringLiteral("007"));
        Mensagens::Teste::desativar();
        Leitura leitura;
        DirigirModal d;
        // Three handlers are set up in the order the windows are expected: the review, which
        // presses transfer with nothing ticked; the box; then the review again, which is
        // dismissed.
        d.quando<TfrmMesa_consumo>([](TfrmMesa_consumo *c) { QTest::mouseClick(c->bt_transf, Qt::LeftButton); });
        medirProxima(d, leitura);
        d.quando<TfrmMesa_consumo>([](TfrmMesa_consumo *c) { c->reject(); });
        QTest::keyClick(&j, Qt::Key_F6);
        QVERIFY2(d.ok(), qPrintable(d.falha()));
        conferir(leitura, QStringLiteral("Favor selecionar um produto!"));
    }

    // Every touch dialog, and a field deep inside it, as the parent of a box.
    void sobreCadaDialogo_data()
    {
        QTest::addColumn<QString>("dialogo");
        for (const char *nome : {"Vuvavir", "abertura", "localizador", "observacao", "transferencia", "senha", "balanca"})
            QTest::newRow(nome) << QString::fromLatin1(nome);
    }
    void sobreCadaDialogo()
    {
        QFETCH(QString, dialogo);
        ValoresCompartilhados valores;
        // Declared before dlg, so it is destroyed after the scale dialog that was built on it.
        Balanca balanca;
        std::unique_ptr<DialogoToque> dlg;
        if (dialogo == QLatin1String("Vuvavir"))
            dlg = std::make_unique<TfrmVuvavir>([](const QString &, QWidget *) {});
        else if (dialogo == QLatin1String("abertura"))
            dlg = std::make_unique<Tfrmmesa_abertura>(t.loja->fachada(), valores, QStringLiteral("050"));
        else if (dialogo == QLatin1String("localizador"))
            dlg = std::make_unique<TfrmLoc_produto>(t.loja->fachada(), valores);
        else if (dialogo == QLatin1String("observacao"))
            dlg = std::make_unique<TfrmObservacao>(QStringLiteral("CAFÉ COM LEITE"), QString(), QStringList(), 60);
        else if (dialogo == QLatin1String("transferencia"))
            dlg = std::make_unique<TfrmTransf_Mesa>(valores);
        else if (dialogo == QLatin1String("senha"))
            dlg = std::make_unique<Tfrm_senha>(t.pdv->fachada(CanalBanco::Lado::Caixa), valores);
        else
            dlg = std::make_unique<TfrmBalanca>(balanca, 200);
        // Each row builds a single dialog. Any name not matched above falls to the scale branch.
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        Mensagens::Teste::desativar();
        // Takes the first line edit in the content, if there is one. Without one, the content
        // widget itself serves as the second parent.
        QWidget *campo = dlg->conteudo()->findChild<QLineEdit *>();
        const QList<QWidget *> pais{dlg.get(), campo ? campo : dlg->conteudo()};
        // A fresh reading and driver for each parent, so one parent's box cannot satisfy the
        // other's check.
        for (QWidget *pai : pais) {
            Leitura leitura;
            DirigirModal d;
            medirProxima(d, leitura);
            Mensagens::erro(pai, QStringLiteral("Texto de teste"));
            QVERIFY2(d.ok(), qPrintable(d.falha()));
            conferir(leitura, QStringLiteral("Texto de teste"));
        }
        // Restored before rejecting, so no real box can appear while the dialog closes.
        Mensagens::Teste::ativar();
        dlg->reject();
    }
};

QTEST_MAIN(TstCaixas)
#include "tst_caixas.moc"
