#include "edit_numerico.h"

#include "conversoes.h"

#include <QFocusEvent>
#include <QLocale>

QValidator::State ValidadorNumero::validate(QString &texto, int &) const
{
    return numeroEmDigitacao(texto) ? Acceptable : Invalid;
}

EditNumerico::EditNumerico(int decimais, QWidget *parent) : QLineEdit(parent), m_decimais(decimais)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new ValidadorNumero(this));
    setValor(0);
}

QString EditNumerico::textoExibido(double valor) const
{
    return QLocale().toString(valor, 'f', m_decimais);
}

QString EditNumerico::textoEdicao(double valor) const
{
    // The value as it was given, up to the display's decimals or more (a
    // weighed 0.1235 kg is not shown as 0.124 while being edited).
    QLocale semGrupo;
    semGrupo.setNumberOptions(QLocale::OmitGroupSeparator);
    QString texto = semGrupo.toString(valor, 'f', std::max(m_decimais, 6));
    const QChar decimal = semGrupo.decimalPoint().at(0);
    if (texto.contains(decimal)) {
        while (texto.endsWith(QLatin1Char('0')) && texto.size() - texto.indexOf(decimal) - 1 > m_decimais)
            texto.chop(1);
        if (texto.endsWith(decimal))
            texto.chop(1);
    }
    return texto;
}

void EditNumerico::mostrar(const QString &texto)
{
    m_textoDoValor = texto;
    setText(texto);
}

double EditNumerico::valor() const
{
    if (!digitado())
        return m_valor;
    const QString t = text().trimmed();
    if (t.isEmpty())
        return 0.0;
    return textoParaReal(t);
}

void EditNumerico::setValor(double valor)
{
    m_valor = valor;
    const bool editando = hasFocus() && !isReadOnly();
    mostrar(editando ? textoEdicao(valor) : textoExibido(valor));
    if (editando)
        selectAll(); // what is typed next replaces it
}

void EditNumerico::focusInEvent(QFocusEvent *evento)
{
    QLineEdit::focusInEvent(evento);
    if (isReadOnly())
        return;
    if (!digitado())
        mostrar(textoEdicao(m_valor));
    selectAll();
}

void EditNumerico::focusOutEvent(QFocusEvent *evento)
{
    QLineEdit::focusOutEvent(evento);
    // Leaving the field shows a typed number in the display format; text
    // that is no number stays as typed, and valor() reports it.
    try {
        if (digitado())
            setValor(valor());
        else if (!isReadOnly())
            mostrar(textoExibido(m_valor));
    } catch (const std::exception &) {
    }
}
