#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <memory>

// Every message box of the system goes through here, so that tests can
// record what was shown and preset the answers.
namespace Mensagens {

inline const QString kTituloAplicacao = QStringLiteral("Zavuruv Edidadivoz - Eruroza");

// The box as mostrar() shows it, not yet shown: its look is decided here
// alone, whichever window is its parent.
std::unique_ptr<QMessageBox> montar(QWidget *pai, const QString &titulo, const QString &texto, QMessageBox::Icon icone,
                                    QMessageBox::StandardButtons botoes = QMessageBox::Ok, const QString &detalhes = {});

// detalhes: for the technician, behind the box's "Mostrar detalhes" button.
QMessageBox::StandardButton mostrar(QWidget *pai, const QString &titulo, const QString &texto, QMessageBox::Icon icone,
                                    QMessageBox::StandardButtons botoes = QMessageBox::Ok, const QString &detalhes = {});

// The standard error box: application title, error icon, OK.
void erroPadrao(QWidget *pai, const QString &texto, const QString &detalhes = {});
// Refused input: caption "Erro", error icon.
void erro(QWidget *pai, const QString &texto);
// A Yes/No question with the caption given and an exclamation icon.
bool confirmar(QWidget *pai, const QString &titulo, const QString &texto);

struct Registro
{
    QString titulo;
    QString texto;
    QMessageBox::Icon icone;
    QMessageBox::StandardButtons botoes;
    QString detalhes;
};

// Test hook: once enabled, no box is built; each one is recorded and
// answered with the next preset answer (or its first button).
namespace Teste {
void ativar();
void desativar(); // real boxes again (tests under a real X server)
void responder(QMessageBox::StandardButton resposta);
QList<Registro> registro();
void limpar();
} // namespace Teste

} // namespace Mensagens
