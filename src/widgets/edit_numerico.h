#pragma once

#include <QLineEdit>

// A numeric field with a display format ("###,###,##0.00" is 2 decimals):
// shows the formatted value in the station's locale, accepts typed decimals.
class EditNumerico : public QLineEdit
{
public:
    EditNumerico(int decimais, QWidget *parent = nullptr);

    // The typed or set value; text that is not a number throws ErroVuvavir
    // with the conversion message.
    double valor() const;
    void setValor(double valor);

protected:
    void focusInEvent(QFocusEvent *evento) override;
    void focusOutEvent(QFocusEvent *evento) override;

private:
    QString formatar(double valor) const;
    int m_decimais;
};
