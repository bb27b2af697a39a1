#pragma once

#include <QString>
#include <exception>

// An error that ends the current operation; its text is what the user sees in
// the standard error box. Thrown by the data layer and by conversions, caught
// by the one guard around each user action (widgets/guarda.h).
class ErroVuvavir : public std::exception
{
public:
    explicit ErroVuvavir(QString texto) : m_texto(std::move(texto)), m_utf8(m_texto.toUtf8()) {}
    const QString &texto() const noexcept { return m_texto; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_texto;
    QByteArray m_utf8;
};

// A failure reported by a database driver; the text is the driver's own.
class ErroBanco : public ErroVuvavir
{
public:
    using ErroVuvavir::ErroVuvavir;
};
