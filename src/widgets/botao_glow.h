#pragma once

#include <QPixmap>
#include <QPushButton>

// A large touch button: a glossy gradient face with its picture above a
// white bold caption. Carries an integer tag, as the table buttons (their
// number) and the function buttons (99) do.
class BotaoGlow : public QPushButton
{
    Q_OBJECT

public:
    explicit BotaoGlow(const QString &texto, QWidget *parent = nullptr);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    const QPixmap &imagem() const { return m_imagem; }
    void setImagem(const QPixmap &imagem);
    // Transparent face: only the picture and the caption (the table map).
    void setTransparente(bool transparente);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_tag = 0;
    QPixmap m_imagem;
    bool m_transparente = false;
};
