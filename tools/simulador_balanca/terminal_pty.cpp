/*
 * Opens a pseudo-terminal pair whose slave end is set raw and whose master end is made
 * non-blocking, so one notifier-driven ler() call can drain all pending input. Arriving bytes are
 * appended to the received log and emitted as one batch; escrever() loops until every byte is
 * written. abrir() must succeed before writing or reading.
 */
#include "terminal_pty.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

TerminalPty::TerminalPty(QObject *parent) : QObject(parent) {}

TerminalPty::~TerminalPty()
{
    delete m_aviso;
    if (m_mestre >= 0)
        ::close(m_mestre);
    if (m_escravo >= 0)
        ::close(m_escravo);
}

bool TerminalPty::abrir(QString *erro)
{
    char nome[256] = {};
    if (::openpty(&m_mestre, &m_escravo, nome, nullptr, nullptr) != 0) {
        if (erro)
            *erro = QString::fromLocal8Bit(std::strerror(errno));
        // Resets both ends to -1 so aberto() reports false and the destructor closes nothing.
        m_mestre = m_escravo = -1;
        return false;
    }
    // Raw both ways: no echo, no line editing, no CR/LF translation.
    termios modo{};
    ::tcgetattr(m_escravo, &modo);
    ::cfmakeraw(&modo);
    ::tcsetattr(m_escravo, TCSANOW, &modo);
    ::fcntl(m_mestre, F_SETFL, ::fcntl(m_mestre, F_GETFL) | O_NONBLOCK);
    m_nome = QString::fromLocal8Bit(nome);
    // Parented to this object; ler() relies on O_NONBLOCK to stop at EAGAIN instead of blocking.
    m_aviso = new QSocketNotifier(m_mestre, QSocketNotifier::Read, this);
    connect(m_aviso, &QSocketNotifier::activated, this, &TerminalPty::ler);
    return true;
}

bool TerminalPty::escrever(QByteArrayView bytes)
{
    qsizetype feito = 0;
    while (feito < bytes.size()) {
        const ssize_t n = ::write(m_mestre, bytes.data() + feito, static_cast<size_t>(bytes.size() - feito));
        if (n < 0 && errno == EINTR)
            continue;
        // With a non-blocking master, a full buffer (EAGAIN) also fails here, possibly after a
        // partial write.
        if (n <= 0)
            return false;
        feito += n;
    }
    return true;
}

void TerminalPty::ler()
{
    char bloco[512];
    QByteArray chegou;
    for (;;) {
        const ssize_t n = ::read(m_mestre, bloco, sizeof bloco);
        if (n > 0) {
            chegou.append(bloco, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Also stops on zero bytes or any other error.
        break; // EAGAIN: all read
    }
    if (chegou.isEmpty())
        return;
    // Accumulated until limparRecebido(); the signal carries only this batch.
    m_recebido += chegou;
    emit chegaram(chegou);
}
