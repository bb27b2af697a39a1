#pragma once

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

// The screen every window is designed for.
inline constexpr QSize kTelaDesenho{1391, 894};

// Windows are laid out at fixed design coordinates (the main window for
// 1391 x 894); this scales every child's geometry and font in proportion to
// the real size of the root widget.
class EscalaProporcional : public QObject
{
    Q_OBJECT

public:
    EscalaProporcional(QWidget *raiz, QSize design);

    // Records the design geometry and font of every descendant; call once
    // the window is built, before it is first resized.
    void capturar();
    void aplicar(QSize atual);
    double fator() const { return m_fator; }

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;

private:
    struct Item
    {
        QPointer<QWidget> widget;
        QRect geometria;
        QFont fonte;
    };
    QWidget *m_raiz;
    QSize m_design;
    QList<Item> m_itens;
    QSize m_aplicado;
    double m_fator = 1.0;
};
