#pragma once

#include "dialogo_toque.h"

#include <QList>
#include <QStringList>

class BotaoGlow;
class QLabel;
class QLineEdit;
class TeclaToque;
class TecladoToque;

// The kitchen's note for the item on the entry line ("SEM CEBOLA"): typed on
// the full on-screen keyboard or put together from quick notes. "Confirmar"
// or Enter in the field closes accepted with the note in observacao(); Esc
// and the back button close without changing anything.
class TfrmObservacao : public DialogoToque
{
    Q_OBJECT

public:
    static inline const QString kTitulo = QStringLiteral("Observação do Item");

    // produto: the product's name; atual: the note the line has now; notas:
    // the quick notes; largura: the most characters the note may have.
    TfrmObservacao(const QString &produto, const QString &atual, const QStringList &notas, int largura,
                   QWidget *parent = nullptr);

    // The note confirmed, blanks around it dropped; empty: no note.
    QString observacao() const { return m_observacao; }

    // A quick note added after what is typed, separated by ", "; refused
    // with a word on the screen when the note would not fit.
    void acrescentar(const QString &nota);
    void confirmar();

    QLabel *lb_produto = nullptr;
    QLineEdit *ed_observacao = nullptr;
    QLabel *lb_contador = nullptr;
    QLabel *lb_aviso = nullptr;
    BotaoGlow *bt_confirmar = nullptr;
    QList<TeclaToque *> notas;
    TecladoToque *teclado = nullptr;

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;
    void showEvent(QShowEvent *evento) override;

private:
    void atualizarContador();
    void avisarLimite();

    QString m_observacao;
};
