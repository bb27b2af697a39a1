#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// A scale that cannot be used (unknown model, port that does not open). The
// device layer sits below the data layer, so it has its own error type; the
// windows' guard shows any std::exception by its what().
class ErroBalanca : public std::exception
{
public:
    explicit ErroBalanca(QString texto) : m_texto(std::move(texto)), m_utf8(m_texto.toUtf8()) {}
    const QString &texto() const noexcept { return m_texto; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_texto;
    QByteArray m_utf8;
};
