#pragma once

// A thermal printer for tests: a TCP listener on loopback (or the master
// side of a pseudo-terminal for the device form) on its own thread. It
// records every byte it is sent apart from status requests (DLE EOT n),
// which it answers as its state says. It can be made to reset connections
// in the middle of a ticket or right after its last byte (before answering
// what follows), as a printer that reboots does.

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

class ImpressoraFalsa
{
public:
    enum class Estado { Pronta, SemPapel, TampaAberta, Muda };
    enum class Forma { Rede, Terminal };
    enum class Queda {
        AntesDoFim, // reset once a ticket's last line came, before its cut
        DepoisDoFim // reset right after a ticket's cut command, nothing answered after it
    };

    explicit ImpressoraFalsa(Forma forma = Forma::Rede) : m_forma(forma)
    {
        if (forma != Forma::Rede) {
            m_mestre = ::posix_openpt(O_RDWR | O_NOCTTY);
            if (m_mestre >= 0 && ::grantpt(m_mestre) == 0 && ::unlockpt(m_mestre) == 0)
                m_dispositivo = QString::fromLocal8Bit(::ptsname(m_mestre));
            // Keeps the master readable between jobs (no EIO when the last
            // user of the terminal closes it).
            m_escravo = ::open(m_dispositivo.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
            termios modo{};
            if (m_escravo >= 0 && ::tcgetattr(m_escravo, &modo) == 0) {
                ::cfmakeraw(&modo); // no echo of the status answers
                ::tcsetattr(m_escravo, TCSANOW, &modo);
            }
        }
        m_thread = std::thread([this] { laco(); });
        if (forma == Forma::Rede)
            ligar();
    }
    ~ImpressoraFalsa()
    {
        m_fim = true;
        m_thread.join();
        for (int fd : {m_mestre, m_escravo})
            if (fd >= 0)
                ::close(fd);
    }

    // The printer's name for the program.
    QString nome() const
    {
        return m_forma == Forma::Rede ? QStringLiteral("escpos://127.0.0.1:%1").arg(m_porta.load())
                                      : QStringLiteral("escpos:") + m_dispositivo;
    }
    void definirEstado(Estado e) { m_estado = e; }
    // The next vezes connections that carry a ticket are reset as q says.
    void derrubar(Queda q, int vezes = 1)
    {
        m_queda = q;
        m_quedas = vezes;
    }
    int quedasFeitas() const { return m_quedasFeitas; }

    // Switched off: connections are refused, an open one is dropped. The
    // printer's thread owns its sockets; this waits until it has done it.
    void desligar()
    {
        m_querLigada = false;
        esperar([this] { return !m_ligada; });
    }
    bool ligar()
    {
        m_querLigada = true;
        m_falhou = false;
        esperar([this] { return m_ligada || m_falhou; });
        return m_ligada;
    }

    QByteArray recebido() const
    {
        const std::lock_guard trava(m_mutex);
        return m_recebido;
    }
    void limpar()
    {
        const std::lock_guard trava(m_mutex);
        m_recebido.clear();
        m_porConexao.clear();
    }
    // What each connection brought (status requests left out), in order;
    // connections that brought nothing are not listed.
    QList<QByteArray> porConexao() const
    {
        const std::lock_guard trava(m_mutex);
        QList<QByteArray> r;
        for (const QByteArray &b : m_porConexao)
            if (!b.isEmpty())
                r.append(b);
        return r;
    }
    int conexoes() const { return m_conexoes; }
    int pedidosDeEstado() const { return m_pedidosEstado; }

private:
    template <typename Condicao>
    static void esperar(Condicao condicao)
    {
        for (int i = 0; i < 2000 && !condicao(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // On the printer's thread: the listening socket on the same port as before.
    int abrirOuvinte()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int sim = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(m_porta.load()));
        if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
            ::close(fd);
            return -1;
        }
        socklen_t t = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &t);
        m_porta = ntohs(a.sin_port);
        return fd;
    }

    void laco()
    {
        int cliente = m_forma == Forma::Terminal ? m_mestre : -1;
        int ouvinte = -1;
        QByteArray pendente; // a status request split between reads
        while (!m_fim) {
            if (m_forma == Forma::Rede) {
                if (m_querLigada && ouvinte < 0) {
                    ouvinte = abrirOuvinte();
                    m_falhou = ouvinte < 0;
                    m_ligada = ouvinte >= 0;
                } else if (!m_querLigada && ouvinte >= 0) {
                    ::close(ouvinte);
                    ouvinte = -1;
                    if (cliente >= 0)
                        ::close(cliente);
                    cliente = -1;
                    m_ligada = false;
                }
            }
            pollfd p[2] = {{cliente, POLLIN, 0}, {m_forma == Forma::Rede && cliente < 0 ? ouvinte : -1, POLLIN, 0}};
            if (::poll(p, 2, 20) <= 0)
                continue;
            if (p[1].revents & POLLIN) {
                cliente = ::accept(ouvinte, nullptr, nullptr);
                if (cliente >= 0) {
                    ++m_conexoes;
                    const std::lock_guard trava(m_mutex);
                    m_porConexao.append(QByteArray());
                }
                continue;
            }
            if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[4096];
            const ssize_t n = ::read(cliente, buf, sizeof buf);
            if (n <= 0) {
                if (m_forma == Forma::Rede) {
                    ::close(cliente);
                    cliente = -1;
                }
                continue;
            }
            pendente.append(buf, n);
            QByteArray dados;
            bool derrubada = false;
            qsizetype i = 0;
            for (; i < pendente.size(); ++i) {
                if (pendente.at(i) == 0x10 && i + 1 < pendente.size() && pendente.at(i + 1) == 0x04) {
                    if (i + 2 >= pendente.size())
                        break;
                    ++m_pedidosEstado;
                    // What came before the question is kept before the
                    // answer leaves: whoever hears the answer finds it here.
                    guardar(dados);
                    dados.clear();
                    responder(cliente, pendente.at(i + 2));
                    i += 2;
                    continue;
                }
                if (pendente.at(i) == 0x10 && i + 1 == pendente.size())
                    break;
                dados.append(pendente.at(i));
                if (m_forma == Forma::Rede && m_quedas > 0 && derrubarAgora(dados)) {
                    derrubada = true;
                    break;
                }
            }
            pendente = derrubada ? QByteArray() : pendente.mid(i);
            guardar(dados);
            if (derrubada) {
                // A reset (RST), not an orderly close.
                const linger l{1, 0};
                ::setsockopt(cliente, SOL_SOCKET, SO_LINGER, &l, sizeof l);
                ::close(cliente);
                cliente = -1;
                --m_quedas;
                ++m_quedasFeitas;
            }
        }
        if (m_forma == Forma::Rede) {
            for (int fd : {cliente, ouvinte})
                if (fd >= 0)
                    ::close(fd);
        }
    }

    void guardar(const QByteArray &dados)
    {
        const std::lock_guard trava(m_mutex);
        m_recebido.append(dados);
        if (!m_porConexao.isEmpty())
            m_porConexao.last().append(dados);
    }

    // On the printer's thread: whether this connection is to be reset now,
    // given what it brought so far in this read.
    bool derrubarAgora(const QByteArray &dados)
    {
        QByteArray conexao;
        {
            const std::lock_guard trava(m_mutex);
            conexao = (m_porConexao.isEmpty() ? QByteArray() : m_porConexao.last()) + dados;
        }
        if (m_queda == Queda::AntesDoFim)
            return conexao.contains(QByteArray("\n\n\n")); // the feed before the cut
        return conexao.endsWith(QByteArray("\x1dV\x42\x00", 4));
    }

    void responder(int fd, char n)
    {
        const Estado e = m_estado;
        if (e == Estado::Muda)
            return;
        char r = 0x12;
        if (n == 2 && e == Estado::TampaAberta)
            r |= 0x04;
        if (n == 2 && e == Estado::SemPapel)
            r |= 0x20;
        if (n == 4 && e == Estado::SemPapel)
            r |= 0x60;
        [[maybe_unused]] const ssize_t w = ::write(fd, &r, 1);
    }

    Forma m_forma;
    mutable std::mutex m_mutex;
    std::atomic<bool> m_querLigada{false};
    std::atomic<bool> m_ligada{false};
    std::atomic<bool> m_falhou{false};
    int m_mestre = -1;
    int m_escravo = -1;
    QString m_dispositivo;
    std::atomic<int> m_porta{0};
    std::atomic<Estado> m_estado{Estado::Pronta};
    std::atomic<bool> m_fim{false};
    std::atomic<int> m_conexoes{0};
    std::atomic<int> m_pedidosEstado{0};
    std::atomic<Queda> m_queda{Queda::AntesDoFim};
    std::atomic<int> m_quedas{0};
    std::atomic<int> m_quedasFeitas{0};
    QByteArray m_recebido;
    QList<QByteArray> m_porConexao;
    std::thread m_thread;
};
