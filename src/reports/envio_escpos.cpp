#include "envio_escpos.h"

#include "escpos.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

QString textoDoErro(int erro) { return QString::fromLocal8Bit(std::strerror(erro)); }

// Closes the descriptor on every way out.
struct Descritor
{
    int fd = -1;
    ~Descritor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool esperar(int fd, short eventos, int ms)
{
    pollfd p{fd, eventos, 0};
    int r;
    do {
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

QString escreverTudo(int fd, const char *dados, qsizetype tamanho, int prazo, bool soquete)
{
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(prazo);
    qsizetype enviado = 0;
    while (enviado < tamanho) {
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now()).count();
        if (resta <= 0 || !esperar(fd, POLLOUT, static_cast<int>(resta)))
            return QStringLiteral("a impressora parou de receber (%1 de %2 bytes enviados).").arg(enviado).arg(tamanho);
        const ssize_t n = soquete ? ::send(fd, dados + enviado, static_cast<size_t>(tamanho - enviado), MSG_NOSIGNAL)
                                  : ::write(fd, dados + enviado, static_cast<size_t>(tamanho - enviado));
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return QStringLiteral("a conexão caiu durante o envio (%1).").arg(textoDoErro(errno));
        }
        enviado += n;
    }
    return {};
}

// One status byte for a DLE EOT request; false when none came (erro says
// why when the line itself failed).
bool perguntarEstado(int fd, const char (&pedido)[3], int prazo, bool soquete, char &resposta, QString &erro)
{
    erro = escreverTudo(fd, pedido, 3, prazo, soquete);
    if (!erro.isEmpty())
        return false;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(prazo);
    for (;;) {
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now()).count();
        if (resta <= 0 || !esperar(fd, POLLIN, static_cast<int>(resta)))
            return false;
        char b = 0;
        const ssize_t n = ::read(fd, &b, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) {
            erro = n == 0 ? QStringLiteral("a impressora fechou a conexão.")
                          : QStringLiteral("a impressora não pôde ser lida (%1).").arg(textoDoErro(errno));
            return false;
        }
        // Bytes that are not a status answer (a reply to something else) are skipped.
        if (EscPos::respostaValida(b)) {
            resposta = b;
            return true;
        }
    }
}

// Status first: a printer without paper or with its cover open would take
// the bytes and print nothing.
QString conferirEstado(int fd, int prazo, bool soquete, bool exigeResposta)
{
    char resposta = 0;
    QString erro;
    if (!perguntarEstado(fd, EscPos::kPedirOffline, prazo, soquete, resposta, erro)) {
        if (!erro.isEmpty())
            return erro;
        if (exigeResposta)
            return QStringLiteral("a impressora não respondeu ao pedido de estado em %1 ms.").arg(prazo);
        return {}; // a one-way device: print without asking
    }
    if (const QString p = EscPos::problemaOffline(resposta); !p.isEmpty())
        return p + QLatin1Char('.');
    if (!perguntarEstado(fd, EscPos::kPedirPapel, prazo, soquete, resposta, erro)) {
        if (!erro.isEmpty())
            return erro;
        return exigeResposta ? QStringLiteral("a impressora não respondeu ao pedido de estado do papel em %1 ms.").arg(prazo)
                             : QString();
    }
    if (const QString p = EscPos::problemaPapel(resposta); !p.isEmpty())
        return p + QLatin1Char('.');
    return {};
}

QString enviarPelaRede(const QByteArray &bytes, const DestinoImpressao &destino, const PrazosEscPos &prazos)
{
    if (destino.endereco.isEmpty() || destino.porta <= 0)
        return QStringLiteral("endereço inválido (use escpos://HOST ou escpos://HOST:PORTA).");
    addrinfo dica{};
    dica.ai_family = AF_UNSPEC;
    dica.ai_socktype = SOCK_STREAM;
    addrinfo *enderecos = nullptr;
    const QByteArray host = destino.endereco.toUtf8();
    const QByteArray porta = QByteArray::number(destino.porta);
    if (const int r = ::getaddrinfo(host.constData(), porta.constData(), &dica, &enderecos); r != 0)
        return QStringLiteral("o endereço %1 não foi encontrado (%2).").arg(destino.endereco, QString::fromLocal8Bit(::gai_strerror(r)));

    Descritor soquete;
    QString erro = QStringLiteral("nenhum endereço de %1 pôde ser usado.").arg(destino.endereco);
    for (addrinfo *a = enderecos; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (r < 0 && errno == EINPROGRESS) {
            if (!esperar(fd, POLLOUT, prazos.conexao)) {
                ::close(fd);
                erro = QStringLiteral("a impressora não atendeu em %1 ms (desligada ou fora da rede?).").arg(prazos.conexao);
                continue;
            }
            int falhaSoquete = 0;
            socklen_t tam = sizeof falhaSoquete;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &falhaSoquete, &tam);
            errno = falhaSoquete;
            r = falhaSoquete == 0 ? 0 : -1;
        }
        if (r < 0) {
            erro = errno == ECONNREFUSED ? QStringLiteral("a conexão foi recusada (impressora desligada ou porta errada?).")
                                         : QStringLiteral("a conexão falhou (%1).").arg(textoDoErro(errno));
            ::close(fd);
            continue;
        }
        // On loopback, a port nobody listens on can connect the socket to
        // itself (same local and remote port): that is no printer.
        sockaddr_storage local{}, remoto{};
        socklen_t tl = sizeof local, tr = sizeof remoto;
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &tl) == 0
            && ::getpeername(fd, reinterpret_cast<sockaddr *>(&remoto), &tr) == 0 && tl == tr
            && std::memcmp(&local, &remoto, tl) == 0) {
            ::close(fd);
            erro = QStringLiteral("a conexão foi recusada (impressora desligada ou porta errada?).");
            continue;
        }
        soquete.fd = fd;
        break;
    }
    ::freeaddrinfo(enderecos);
    if (soquete.fd < 0)
        return erro;

    if (const QString e = conferirEstado(soquete.fd, prazos.estado, true, true); !e.isEmpty())
        return e;
    if (const QString e = escreverTudo(soquete.fd, bytes.constData(), bytes.size(), prazos.escrita, true); !e.isEmpty())
        return e;
    ::shutdown(soquete.fd, SHUT_WR);
    return {};
}

QString enviarAoDispositivo(const QByteArray &bytes, const DestinoImpressao &destino, const PrazosEscPos &prazos)
{
    if (destino.endereco.isEmpty())
        return QStringLiteral("o dispositivo não foi informado (use escpos:/dev/usb/lp0).");
    Descritor d;
    d.fd = ::open(QFile::encodeName(destino.endereco).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (d.fd < 0)
        return QStringLiteral("o dispositivo %1 não pôde ser aberto (%2).").arg(destino.endereco, textoDoErro(errno));
    if (::isatty(d.fd)) {
        // A serial port as it is configured (speed), but raw: no newline
        // translation, no echo, every byte as sent.
        termios modo{};
        if (::tcgetattr(d.fd, &modo) == 0) {
            ::cfmakeraw(&modo);
            ::tcsetattr(d.fd, TCSANOW, &modo);
        }
    }
    if (const QString e = conferirEstado(d.fd, prazos.estadoDispositivo, false, false); !e.isEmpty())
        return e;
    if (const QString e = escreverTudo(d.fd, bytes.constData(), bytes.size(), prazos.escrita, false); !e.isEmpty())
        return e;
    return {};
}

} // namespace

QString enviarEscPos(const QByteArray &bytes, const DestinoImpressao &destino, const PrazosEscPos &prazos)
{
    if (destino.tipo == DestinoImpressao::Tipo::EscPosRede)
        return enviarPelaRede(bytes, destino, prazos);
    if (destino.tipo == DestinoImpressao::Tipo::EscPosDispositivo)
        return enviarAoDispositivo(bytes, destino, prazos);
    return QStringLiteral("não é uma impressora ESC/POS.");
}
