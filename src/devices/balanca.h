#pragma once

#include <QObject>
#include <QString>

// The serial scale as the windows see it: a model number (0: no scale), the
// serial port and its baud rate; activated for weighing, deactivated after.
class Balanca : public QObject
{
public:
    explicit Balanca(QObject *parent = nullptr) : QObject(parent) {}

    int modelo() const { return m_modelo; }
    void setModelo(int modelo) { m_modelo = modelo; }
    QString porta() const { return m_porta; }
    void setPorta(const QString &porta) { m_porta = porta; }
    int baud() const { return m_baud; }
    void setBaud(int baud) { m_baud = baud; }

    bool ativa() const { return m_ativa; }
    void desativar() { m_ativa = false; }

private:
    int m_modelo = 0;
    QString m_porta = QStringLiteral("COM1");
    int m_baud = 9600;
    bool m_ativa = false;
};
