#include "envio_escpos.h"

#include "escpos.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSerialPort>
#include <QTcpSocket>

#include <functional>

#ifdef Q_OS_UNIX
#include <QScopeGuard>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace {

// A way to the printer: a socket, a serial port or a device file, all read
// and written through QIODevice on the calling thread.
struct Linha
{
    QIODevice &d;
    bool leitura;                 // the device may answer (not a plain device file)
    std::function<bool()> caiu;   // the connection is gone (not merely slow)
};

// Every byte handed to the system within prazo ms. enviados: how many left
// this program (some may be at the printer even on failure).
QString escreverTudo(Linha &l, const QByteArray &dados, int prazo, qint64 &enviados)
{
    enviados = 0;
    const QDeadlineTimer limite(prazo);
    const qint64 escritos = l.d.write(dados);
    if (escritos < 0)
        return QStringLiteral("a conexão caiu durante o envio (%1).").arg(l.d.errorString());
    const auto pendente = [&] { return l.d.bytesToWrite(); };
    while (pendente() > 0) {
        const qint64 resta = limite.remainingTime();
        if (resta == 0 || (!l.d.waitForBytesWritten(static_cast<int>(resta)) && pendente() > 0)) {
            enviados = dados.size() - pendente();
            if (l.caiu())
                return QStringLiteral("a conexão caiu durante o envio (%1).").arg(l.d.errorString());
            return QStringLiteral("a impressora parou de receber (%1 de %2 bytes enviados).").arg(enviados).arg(dados.size());
        }
    }
    enviados = escritos;
    if (escritos != dados.size())
        return QStringLiteral("a conexão caiu durante o envio (%1).").arg(l.d.errorString());
    return {};
}

enum class Resposta { Veio, Calada, Caiu };

// One status byte for a DLE EOT request (erro says why when the line
// itself failed).
Resposta perguntarEstado(Linha &l, const char (&pedido)[3], int prazo, char &resposta, QString &erro)
{
    qint64 enviados = 0;
    erro = escreverTudo(l, QByteArray(pedido, 3), prazo, enviados);
    if (!erro.isEmpty())
        return Resposta::Caiu;
    if (!l.leitura)
        return Resposta::Calada;
    const QDeadlineTimer limite(prazo);
    for (;;) {
        if (l.d.bytesAvailable() <= 0) {
            const qint64 resta = limite.remainingTime();
            if (resta == 0 || !l.d.waitForReadyRead(static_cast<int>(resta))) {
                if (l.d.bytesAvailable() > 0)
                    continue;
                if (l.caiu()) {
                    erro = QStringLiteral("a impressora fechou a conexão.");
                    return Resposta::Caiu;
                }
                if (limite.hasExpired())
                    return Resposta::Calada;
                continue;
            }
        }
        char b = 0;
        if (l.d.read(&b, 1) != 1)
            continue;
        // Bytes that are not a status answer (a reply to something else) are skipped.
        if (EscPos::respostaValida(b)) {
            resposta = b;
            return Resposta::Veio;
        }
    }
}

// Status first: a printer without paper or with its cover open would take
// the bytes and print nothing. respondeu: whether the printer answers.
QString conferirEstado(Linha &l, int prazo, bool exigeResposta, bool &respondeu)
{
    respondeu = false;
    char resposta = 0;
    QString erro;
    switch (perguntarEstado(l, EscPos::kPedirOffline, prazo, resposta, erro)) {
    case Resposta::Caiu:
        return erro;
    case Resposta::Calada:
        if (exigeResposta)
            return QStringLiteral("a impressora não respondeu ao pedido de estado em %1 ms.").arg(prazo);
        return {}; // a one-way device: print without asking
    case Resposta::Veio:
        break;
    }
    respondeu = true;
    if (const QString p = EscPos::problemaOffline(resposta); !p.isEmpty())
        return p + QLatin1Char('.');
    switch (perguntarEstado(l, EscPos::kPedirPapel, prazo, resposta, erro)) {
    case Resposta::Caiu:
        return erro;
    case Resposta::Calada:
        return QStringLiteral("a impressora não respondeu ao pedido de estado do papel em %1 ms.").arg(prazo);
    case Resposta::Veio:
        break;
    }
    if (const QString p = EscPos::problemaPapel(resposta); !p.isEmpty())
        return p + QLatin1Char('.');
    return {};
}

// The ticket, then a status request behind its last byte: the printer
// answers it only once it has read everything before it, so the answer
// says the ticket is in the printer. Without it (reset, silence, an error)
// the ticket may be partly printed.
QString enviarEConfirmar(Linha &l, const QByteArray &bytes, const PrazosEscPos &prazos, bool confirmar, int prazoConfirmacao,
                         bool &talvez)
{
    qint64 enviados = 0;
    if (QString e = escreverTudo(l, bytes, prazos.escrita, enviados); !e.isEmpty()) {
        talvez = enviados > 0;
        return e;
    }
    if (!confirmar)
        return {};
    talvez = true;
    l.d.readAll(); // nothing left over from the questions before
    char resposta = 0;
    QString erro;
    switch (perguntarEstado(l, EscPos::kPedirOffline, prazoConfirmacao, resposta, erro)) {
    case Resposta::Caiu:
        return QStringLiteral("a conexão caiu antes de a impressora confirmar o pedido; ele pode ter saído pela metade.");
    case Resposta::Calada:
        return QStringLiteral("a impressora não confirmou o pedido em %1 ms; ele pode ter saído pela metade.").arg(prazoConfirmacao);
    case Resposta::Veio:
        break;
    }
    if (const QString p = EscPos::problemaOffline(resposta); !p.isEmpty())
        return p + QStringLiteral(" durante a impressão; o pedido pode ter saído pela metade.");
    talvez = false;
    return {};
}

QString enviarPelaRede(const QByteArray &bytes, const DestinoImpressao &destino, const PrazosEscPos &prazos, bool &talvez)
{
    if (destino.endereco.isEmpty() || destino.porta <= 0)
        return QStringLiteral("endereço inválido (use escpos://HOST ou escpos://HOST:PORTA).");
    QTcpSocket soquete;
    soquete.connectToHost(destino.endereco, static_cast<quint16>(destino.porta));
    if (!soquete.waitForConnected(prazos.conexao)) {
        switch (soquete.error()) {
        case QAbstractSocket::HostNotFoundError:
            return QStringLiteral("o endereço %1 não foi encontrado (%2).").arg(destino.endereco, soquete.errorString());
        case QAbstractSocket::ConnectionRefusedError:
            return QStringLiteral("a conexão foi recusada (impressora desligada ou porta errada?).");
        case QAbstractSocket::SocketTimeoutError:
            return QStringLiteral("a impressora não atendeu em %1 ms (desligada ou fora da rede?).").arg(prazos.conexao);
        default:
            return QStringLiteral("a conexão falhou (%1).").arg(soquete.errorString());
        }
    }
    // On loopback, a port nobody listens on can connect the socket to
    // itself (same local and remote port): that is no printer.
    if (soquete.localPort() == soquete.peerPort() && soquete.localAddress() == soquete.peerAddress())
        return QStringLiteral("a conexão foi recusada (impressora desligada ou porta errada?).");
    soquete.setSocketOption(QAbstractSocket::LowDelayOption, 1);

    Linha l{soquete, true, [&soquete] {
                return soquete.state() != QAbstractSocket::ConnectedState
                       || (soquete.error() != QAbstractSocket::UnknownSocketError
                           && soquete.error() != QAbstractSocket::SocketTimeoutError);
            }};
    bool respondeu = false;
    if (const QString e = conferirEstado(l, prazos.estado, true, respondeu); !e.isEmpty())
        return e;
    return enviarEConfirmar(l, bytes, prazos, true, prazos.estado, talvez);
}

#ifdef Q_OS_UNIX
// A device file written without blocking: a printer that takes nothing more
// (out of paper, a pipe nobody reads) costs the write limit, never the
// ticket's road. A plain write() there waits with no end.
QString escreverNoDispositivo(const QString &caminho, const QByteArray &dados, int prazo, qint64 &enviados)
{
    enviados = 0;
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("o dispositivo %1 não pôde ser aberto (%2).").arg(caminho, QString::fromLocal8Bit(std::strerror(errno)));
    const auto fechar = qScopeGuard([fd] { ::close(fd); });
    const QDeadlineTimer limite(prazo);
    while (enviados < dados.size()) {
        const ssize_t n = ::write(fd, dados.constData() + enviados, size_t(dados.size() - enviados));
        if (n > 0) {
            enviados += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return QStringLiteral("a conexão caiu durante o envio (%1).").arg(QString::fromLocal8Bit(std::strerror(errno)));
        const qint64 resta = limite.remainingTime();
        if (resta == 0)
            return QStringLiteral("a impressora parou de receber (%1 de %2 bytes enviados).").arg(enviados).arg(dados.size());
        pollfd espera{fd, POLLOUT, 0};
        ::poll(&espera, 1, static_cast<int>(resta));
    }
    return {};
}
#endif

QString enviarPorArquivo(const QByteArray &bytes, const DestinoImpressao &destino, const PrazosEscPos &prazos, bool &talvez)
{
    // A device file (a USB printer's): written, never read (reading it
    // would wait with no end), so sent counts as printed.
#ifdef Q_OS_UNIX
    qint64 enviados = 0;
    const QString erro = escreverNoDispositivo(destino.endereco, bytes, prazos.escrita, enviados);
    talvez = !erro.isEmpty() && enviados > 0;
    return erro;
#else
    QFile f(destino.endereco);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return QStringLiteral("o dispositivo %1 não pôde ser aberto (%2).").arg(destino.endereco, f.errorString());
    Linha l{f, false, [] { return false; }};
    return enviarEConfirmar(l, bytes, prazos, false, 0, talvez);
#endif
}

QString enviarAoDispositivo(const QByteArray &bytes, const DestinoImpressao &destino, const PrazosEscPos &prazos, bool &talvez)
{
    if (destino.endereco.isEmpty())
        return QStringLiteral("o dispositivo não foi informado (use escpos:/dev/usb/lp0).");
    QSerialPort porta;
    porta.setPortName(destino.endereco);
    const int velocidade = destino.porta > 0 ? destino.porta : DestinoImpressao::kVelocidadeSerial;
    porta.setBaudRate(velocidade);
    if (!porta.open(QIODevice::ReadWrite)) {
        switch (porta.error()) {
        case QSerialPort::DeviceNotFoundError:
        case QSerialPort::PermissionError:
            return QStringLiteral("o dispositivo %1 não pôde ser aberto (%2).").arg(destino.endereco, porta.errorString());
        default:
            return enviarPorArquivo(bytes, destino, prazos, talvez); // not a serial port
        }
    }
    Linha l{porta, true, [&porta] {
                const QSerialPort::SerialPortError e = porta.error();
                return !porta.isOpen() || (e != QSerialPort::NoError && e != QSerialPort::TimeoutError);
            }};
    bool respondeu = false;
    if (const QString e = conferirEstado(l, prazos.estadoDispositivo, false, respondeu); !e.isEmpty())
        return e;
    // The answer to the last question comes after the ticket has crossed
    // the line (about 10 bits a byte).
    const int linhaMs = static_cast<int>(qint64(bytes.size()) * 10 * 1000 / velocidade);
    return enviarEConfirmar(l, bytes, prazos, respondeu, prazos.estado + linhaMs, talvez);
}

} // namespace

QString enviarEscPos(const QByteArray &bytes, const DestinoImpressao &destino, const PrazosEscPos &prazos, bool *talvezImpresso)
{
    bool talvez = false;
    QString erro;
    if (destino.tipo == DestinoImpressao::Tipo::EscPosRede)
        erro = enviarPelaRede(bytes, destino, prazos, talvez);
    else if (destino.tipo == DestinoImpressao::Tipo::EscPosDispositivo)
        erro = enviarAoDispositivo(bytes, destino, prazos, talvez);
    else
        erro = QStringLiteral("não é uma impressora ESC/POS.");
    if (talvezImpresso)
        *talvezImpresso = !erro.isEmpty() && talvez;
    return erro;
}
