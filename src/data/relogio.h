#pragma once

#include <QDateTime>
#include <functional>

// Where the program takes the current date and time from, for everything it
// writes or shows (opening a number, a transfer, ticket file names). Tests
// fix it.
class Relogio
{
public:
    using Fonte = std::function<QDateTime()>;

    Relogio() : m_fonte([] { return QDateTime::currentDateTime(); }) {}
    explicit Relogio(Fonte fonte) : m_fonte(std::move(fonte)) {}
    static Relogio fixo(const QDateTime &momento)
    {
        return Relogio([momento] { return momento; });
    }

    QDateTime agora() const { return m_fonte(); }
    QDate hoje() const { return agora().date(); }
    QTime horaAtual() const { return agora().time(); }

private:
    Fonte m_fonte;
};
