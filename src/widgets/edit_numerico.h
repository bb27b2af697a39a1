#pragma once

#include <QLineEdit>
#include <QValidator>

// Accepts only what is, or may become while typing, a number in the form
// textoParaReal reads (sign, digits, one comma or dot).
class ValidadorNumero : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString &texto, int &posicao) const override;
};

// A numeric field with a display format ("###,###,##0.00" is 2 decimals).
// Its value is a number, kept as given: the grouped text shown ("1.234,50")
// is display only, so sums never drift by rounding and a quantity keeps the
// precision it was given. While it has the focus it shows the value without
// grouping and takes typed numbers (a dot is a decimal separator, as the
// comma is).
class EditNumerico : public QLineEdit
{
    Q_OBJECT

public:
    EditNumerico(int decimais, QWidget *parent = nullptr);

    // The value set, or the number typed since; typed text that is not a
    // number throws ErroVuvavir with the conversion message. Empty is 0.
    double valor() const;
    void setValor(double valor);

protected:
    void focusInEvent(QFocusEvent *evento) override;
    void focusOutEvent(QFocusEvent *evento) override;

private:
    QString textoExibido(double valor) const;
    QString textoEdicao(double valor) const;

    bool digitado() const { return text() != m_textoDoValor; }
    void mostrar(const QString &texto);

    int m_decimais;
    double m_valor = 0;
    QString m_textoDoValor; // what the field shows of m_valor; any other text was typed
};
