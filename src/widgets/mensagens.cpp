#include "mensagens.h"

#include "registro.h"

#include <QApplication>
#include <QQueue>

namespace {

struct EstadoTeste
{
    bool ativo = false;
    QQueue<QMessageBox::StandardButton> respostas;
    QList<Mensagens::Registro> registro;
};

EstadoTeste &estado()
{
    static EstadoTeste e;
    return e;
}

QMessageBox::StandardButton primeiroBotao(QMessageBox::StandardButtons botoes)
{
    for (int b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1) {
        if (botoes.testFlag(QMessageBox::StandardButton(b)))
            return QMessageBox::StandardButton(b);
    }
    return QMessageBox::NoButton;
}

} // namespace

namespace Mensagens {

std::unique_ptr<QMessageBox> montar(QWidget *pai, const QString &titulo, const QString &texto, QMessageBox::Icon icone,
                                    QMessageBox::StandardButtons botoes, const QString &detalhes)
{
    auto caixa = std::make_unique<QMessageBox>(icone, titulo, texto, botoes, pai);
    caixa->setObjectName(QStringLiteral("caixaMensagem"));
    if (!detalhes.isEmpty())
        caixa->setDetailedText(detalhes);
    // A box is a child of whatever window opened it, and style sheets reach
    // down to children: the touch dialogs paint white letters on dark
    // faces. The box's own sheet wins over any inherited rule, so it names
    // every colour it shows: the application's standard dark text on its
    // light face. Sizes are for a touch screen.
    const QPalette padrao = QApplication::palette();
    caixa->setPalette(padrao);
    const QString letra = padrao.color(QPalette::WindowText).name();
    const QString face = padrao.color(QPalette::Window).name();
    caixa->setStyleSheet(QStringLiteral("QMessageBox { background: %2; }"
                                        "QLabel { color: %1; background: transparent; font-size: 18px; }"
                                        "QPushButton { color: %3; font-size: 18px; min-width: 120px; min-height: 48px; }"
                                        "QTextEdit { color: %4; background: %5; }")
                             .arg(letra, face, padrao.color(QPalette::ButtonText).name(),
                                  padrao.color(QPalette::Text).name(), padrao.color(QPalette::Base).name()));
    return caixa;
}

QMessageBox::StandardButton mostrar(QWidget *pai, const QString &titulo, const QString &texto, QMessageBox::Icon icone,
                                    QMessageBox::StandardButtons botoes, const QString &detalhes)
{
    // The support log reads every box the waiter saw, errors as warnings.
    if (icone == QMessageBox::Critical)
        qCWarning(lcMensagem).noquote() << QStringLiteral("caixa \"%1\": %2").arg(titulo, texto);
    else
        qCInfo(lcMensagem).noquote() << QStringLiteral("caixa \"%1\": %2").arg(titulo, texto);
    EstadoTeste &e = estado();
    if (e.ativo) {
        e.registro.append({titulo, texto, icone, botoes, detalhes});
        return e.respostas.isEmpty() ? primeiroBotao(botoes) : e.respostas.dequeue();
    }
    const std::unique_ptr<QMessageBox> caixa = montar(pai, titulo, texto, icone, botoes, detalhes);
    return QMessageBox::StandardButton(caixa->exec());
}

void erroPadrao(QWidget *pai, const QString &texto, const QString &detalhes)
{
    mostrar(pai, kTituloAplicacao, texto, QMessageBox::Critical, QMessageBox::Ok, detalhes);
}

void erro(QWidget *pai, const QString &texto)
{
    mostrar(pai, QStringLiteral("Erro"), texto, QMessageBox::Critical);
}

bool confirmar(QWidget *pai, const QString &titulo, const QString &texto)
{
    return mostrar(pai, titulo, texto, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

namespace Teste {
void ativar() { estado().ativo = true; }
void desativar() { estado().ativo = false; }
void responder(QMessageBox::StandardButton resposta) { estado().respostas.enqueue(resposta); }
QList<Registro> registro() { return estado().registro; }
void limpar()
{
    estado().registro.clear();
    estado().respostas.clear();
}
} // namespace Teste

} // namespace Mensagens
