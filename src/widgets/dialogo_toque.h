#pragma once

#include <QDialog>
#include <QFrame>
#include <QPushButton>
#include <QSize>

class EscalaProporcional;
class QLabel;

// The round "back" button at the left of a dark title band.
class BotaoVoltar : public QPushButton
{
    Q_OBJECT

public:
    explicit BotaoVoltar(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

// The frame every dialog of the terminal is built on: a borderless dark grey
// window with a title band (dark with a round back button, or orange with a
// close button, both at its left end), centred over the window that owns it
// and scaled with it. Its window title is the caption, nothing added. Esc
// closes it unless the dialog says otherwise; Enter and keypad Enter press
// the focused button (application-wide conventions); when it closes, the
// keyboard goes back to the window below it.
//
// A dialog adds its own widgets to conteudo(), the area below the band, at
// design coordinates.
class DialogoToque : public QDialog
{
    Q_OBJECT

public:
    enum class Faixa { Escura, Laranja };
    static int alturaFaixa(Faixa faixa) { return faixa == Faixa::Escura ? 58 : 40; }

    DialogoToque(const QString &caption, const QString &tituloFaixa, QSize tamanhoDesenho, QWidget *parent,
                 Faixa faixa = Faixa::Escura);
    ~DialogoToque() override;

    QWidget *conteudo() const { return m_conteudo; }
    QLabel *lbTitulo() const { return m_titulo; }
    // btn_voltar on a dark band, AdvMetroButton3 on an orange strip.
    QPushButton *botaoTitulo() const { return m_botaoTitulo; }
    QSize tamanhoDesenho() const { return m_tamanhoDesenho; }

    void setEscFecha(bool fecha) { m_escFecha = fecha; }
    // The dialog's own look, for its own widgets only: the sheet is set on
    // the content frame, so it never reaches a message box or another
    // dialog opened over this one. Set it once, before adding widgets.
    void acrescentarEstilo(const QString &regras) { m_conteudo->setStyleSheet(regras); }

protected:
    // The title band's button; closes without a result by default.
    virtual void fecharPeloTitulo();
    void keyPressEvent(QKeyEvent *evento) override;
    void showEvent(QShowEvent *evento) override;

private:
    void centralizar();

    QSize m_tamanhoDesenho;
    QLabel *m_titulo = nullptr;
    QPushButton *m_botaoTitulo = nullptr;
    QFrame *m_conteudo = nullptr;
    EscalaProporcional *m_escala = nullptr;
    bool m_escFecha = true;
    bool m_medido = false;
};
