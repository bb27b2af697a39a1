#pragma once

#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>

// One key of the on-screen keyboard: a large dark glossy face that never
// takes the focus, so the field being typed into keeps it.
class TeclaToque : public QPushButton
{
    Q_OBJECT

public:
    // tecla: the Qt::Key code; texto: what the key types (upper case for
    // letters), empty for keys that type nothing (backspace, Enter...).
    TeclaToque(const QString &legenda, int tecla, const QString &texto, QWidget *parent = nullptr);

    int tecla() const { return m_tecla; }
    QString texto() const { return m_texto; }
    void setTexto(const QString &texto) { m_texto = texto; }
    // A highlighted face for the keys that act rather than type (Enter).
    void setDestaque(bool destaque);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_tecla;
    QString m_texto;
    bool m_destaque = false;
};

// On-screen keyboard for a touch screen. Each key posts a real key press and
// release to the widget that has the keyboard focus, so that each field's
// own handling (upper-casing, Enter, Esc, length limits) works exactly as
// with a physical keyboard.
class TecladoToque : public QWidget
{
    Q_OBJECT

public:
    // Numerico: 0-9, "←", "Limpar", "OK".
    // Completo: digits, QWERTY letters with Ç and the Portuguese accented
    // letters, punctuation, space, "⇧" (lower / upper case), "←", "Limpar",
    // "Enter".
    enum class Layout { Numerico, Completo };

    explicit TecladoToque(Layout layout, QWidget *parent = nullptr);

    Layout layout() const { return m_layout; }
    // The key showing legenda (letters show their current case); null when
    // there is none.
    TeclaToque *tecla(const QString &legenda) const;
    const QList<TeclaToque *> &teclas() const { return m_teclas; }
    bool maiusculas() const { return m_maiusculas; }
    void setMaiusculas(bool maiusculas);

    // Posts the press and release of one key to the focus widget; nothing
    // when no widget has the focus.
    static void enviar(int tecla, const QString &texto, Qt::KeyboardModifiers modificadores = Qt::NoModifier);

private:
    TeclaToque *criar(const QString &legenda, int tecla, const QString &texto);
    TeclaToque *caractere(QChar c); // a key that types c
    void montarNumerico();
    void montarCompleto();
    void pressionada(TeclaToque *t);

    Layout m_layout;
    QList<TeclaToque *> m_teclas;
    QList<TeclaToque *> m_letras; // keys whose case follows "⇧"
    TeclaToque *m_shift = nullptr;
    bool m_maiusculas = true;
};
