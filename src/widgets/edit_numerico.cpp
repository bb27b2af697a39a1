#include "edit_numerico.h"

#include "conversoes.h"

#include <QLocale>

EditNumerico::EditNumerico(int decimais, QWidget *parent) : QLineEdit(parent), m_decimais(decimais)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValor(0);
}

QString EditNumerico::formatar(double valor) const
{
    return QLocale().toString(valor, 'f', m_decimais);
}

double EditNumerico::valor() const
{
    const QString t = text().trimmed();
    if (t.isEmpty())
        return 0.0;
    // The locale's conversion also takes back the grouped display format.
    return textoParaReal(t, QLocale());
}

void EditNumerico::setValor(double valor)
{
    setText(formatar(valor));
}

void EditNumerico::focusInEvent(QFocusEvent *evento)
{
    QLineEdit::focusInEvent(evento);
    if (!isReadOnly())
        selectAll();
}

void EditNumerico::focusOutEvent(QFocusEvent *evento)
{
    QLineEdit::focusOutEvent(evento);
    bool ok = false;
    const double v = QLocale().toDouble(text().trimmed(), &ok);
    if (ok)
        setValor(v);
}
