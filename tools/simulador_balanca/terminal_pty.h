#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// One pseudo-terminal pair: the program under test opens the slave end by
// its name (/dev/pts/N) as if it were a serial port; this object holds the
// master end, reads what is sent to the "scale" and writes its answers.
class TerminalPty : public QObject
{
    Q_OBJECT

public:
    explicit TerminalPty(QObject *parent = nullptr);
    ~TerminalPty() override;

    bool abrir(QString *erro = nullptr);
    bool aberto() const { return m_mestre >= 0; }
    QString nome() const { return m_nome; }

    bool escrever(QByteArrayView bytes);
    // Everything received since the last limparRecebido().
    QByteArray recebido() const { return m_recebido; }
    void limparRecebido() { m_recebido.clear(); }

signals:
    void chegaram(const QByteArray &bytes);

private:
    void ler();

    int m_mestre = -1;
    // Kept open so the master never reads "end of file" while the program
    // under test has its end closed between weighings.
    int m_escravo = -1;
    QString m_nome;
    QSocketNotifier *m_aviso = nullptr;
    QByteArray m_recebido;
};
