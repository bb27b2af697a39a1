// The fonts a station gets with the package draw every character the
// terminal shows. fontconfig is pointed at the fonts of the package's font
// dependencies and nothing else, as on a fresh station: the main window, a
// touch dialog with its close button "✕", the keypad and a message box are
// laid out, and no glyph comes out as the empty box; the boxes and the keys
// are not in a typewriter face.
#include "apoio/janela_teste.h"
#include "apoio/semente.h"
#include "aplicacao.h"
#include "mensagens.h"
#include "transf_mesa.h"
#include "valores_compartilhados.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QtTest>

namespace {

QString g_pulo; // why the test cannot run here

// The folders holding the font files of the packages, from dpkg's lists.
QStringList pastasDeFontes(const QStringList &pacotes, QString *falta)
{
    QStringList pastas;
    for (const QString &pacote : pacotes) {
        QFile lista(QStringLiteral("/var/lib/dpkg/info/%1.list").arg(pacote));
        if (!lista.open(QIODevice::ReadOnly)) {
            *falta = pacote;
            return {};
        }
        for (const QByteArray &linha : lista.readAll().split('\n')) {
            const QString arquivo = QString::fromUtf8(linha);
            if (arquivo.endsWith(QLatin1String(".ttf")) || arquivo.endsWith(QLatin1String(".otf"))) {
                const QString pasta = QFileInfo(arquivo).path();
                if (!pastas.contains(pasta))
                    pastas << pasta;
            }
        }
    }
    return pastas;
}

// Whether a font at hand draws every glyph of texto with the given font
// (fallbacks included): a missing one is laid out as glyph 0, the empty box.
bool desenhaTudo(const QString &texto, const QFont &fonte)
{
    QTextLayout layout(texto, fonte);
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    for (const QGlyphRun &run : layout.glyphRuns())
        if (run.glyphIndexes().contains(0))
            return false;
    return true;
}

// The characters of texto that come out as the empty box.
QString semGlifo(const QString &texto, const QFont &fonte)
{
    QString faltam;
    if (texto.isEmpty() || desenhaTudo(texto, fonte))
        return faltam;
    for (const QChar c : texto)
        if (!c.isSpace() && !desenhaTudo(QString(c), fonte) && !faltam.contains(c))
            faltam += c;
    return faltam.isEmpty() ? QStringLiteral("?") : faltam;
}

QString textoDe(const QWidget *w)
{
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text() + e->placeholderText();
    return {};
}

// Every text of janela and its children without a glyph, one line each.
QStringList faltasEm(QWidget *janela)
{
    QStringList faltas;
    QList<QWidget *> widgets = janela->findChildren<QWidget *>();
    widgets.prepend(janela);
    for (QWidget *w : widgets) {
        const QString texto = textoDe(w);
        const QString faltam = semGlifo(texto, w->font());
        if (!faltam.isEmpty())
            faltas << QStringLiteral("%1 \"%2\": %3").arg(w->objectName(), texto, faltam);
    }
    return faltas;
}

} // namespace

class TstGlifos : public QObject
{
    Q_OBJECT

    JanelaTeste t;

private slots:
    void initTestCase()
    {
        if (!g_pulo.isEmpty()) {
            if (qEnvironmentVariable("VUVAVIR_TEST_SERVERS") == QLatin1String("1"))
                QFAIL(qPrintable(g_pulo));
            QSKIP(qPrintable(g_pulo));
        }
        CRIAR_BANCOS_OU_PULAR(t, false);
        Semente::lojaPadrao(*t.loja, *t.pdv);
    }

    void janelasSemCaixasVazias()
    {
        TfrmPrincipal &j = t.abrir(t.ambiente());
        QVERIFY(QTest::qWaitForWindowExposed(&j));
        QStringList faltas = faltasEm(&j);

        ValoresCompartilhados valores;
        TfrmTransf_Mesa dialogo(valores, &j); // the orange band's "✕"
        dialogo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialogo));
        faltas << faltasEm(&dialogo);

        const auto caixa = Mensagens::montar(&dialogo, QStringLiteral("Atenção"),
                                             QStringLiteral("Confirma o cancelamento desta mesa? Não há volta — R$ 1.234,50"),
                                             QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No);
        caixa->show();
        QVERIFY(QTest::qWaitForWindowExposed(caixa.get()));
        faltas << faltasEm(caixa.get());
        QVERIFY2(faltas.isEmpty(), qPrintable(faltas.join(QLatin1Char('\n'))));

        // Words in a proportional face, as on the development machines.
        auto *rotulo = caixa->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(rotulo);
        QVERIFY2(!QFontInfo(rotulo->font()).fixedPitch(), qPrintable(QFontInfo(rotulo->font()).family()));
        QVERIFY2(!QFontInfo(QApplication::font()).fixedPitch(), qPrintable(QFontInfo(QApplication::font()).family()));
        caixa->close();
        dialogo.close();
    }
};

int main(int argc, char *argv[])
{
    // Before the application exists: fontconfig reads its configuration once.
    QTemporaryDir pasta;
    QString falta;
    const QStringList pastas =
        pastasDeFontes(QString::fromLatin1(VUVAVIR_PACOTES_FONTES).split(QLatin1Char(' '), Qt::SkipEmptyParts), &falta);
    if (!falta.isEmpty()) {
        g_pulo = QStringLiteral("o pacote %1 não está instalado (scripts/test o instala)").arg(falta);
    } else {
        QString conf = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                                      "<fontconfig>\n");
        for (const QString &p : pastas)
            conf += QStringLiteral("  <dir>%1</dir>\n").arg(p.toHtmlEscaped());
        conf += QStringLiteral("  <cachedir>%1</cachedir>\n"
                               "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                               "</fontconfig>\n")
                    .arg(pasta.filePath(QStringLiteral("cache")).toHtmlEscaped());
        QFile arquivo(pasta.filePath(QStringLiteral("fonts.conf")));
        if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conf.toUtf8()) < 0)
            g_pulo = QStringLiteral("fonts.conf não pôde ser escrito");
        arquivo.close();
        qputenv("FONTCONFIG_FILE", QFile::encodeName(arquivo.fileName()));
        // Only the fonts listed: none from the user's folders.
        qputenv("HOME", QFile::encodeName(pasta.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(pasta.filePath(QStringLiteral("dados"))));
    }
    QApplication app(argc, argv);
    configurarAplicacao(app);
    TstGlifos teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_glifos.moc"
