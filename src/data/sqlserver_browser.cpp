/*
 * Finds the TCP port of a named SQL Server instance. It sends one unicast instance request to the
 * Browser service on UDP 1434, then reads replies until the time allowed runs out. The first "tcp"
 * value that parses as a positive port is returned; every other outcome ends in ErroBanco.
 */
#include "sqlserver_browser.h"

#include "erros.h"

#include <QElapsedTimer>
#include <QUdpSocket>

int portaDaInstanciaSqlServer(const QString &host, const QString &instancia, int esperaMs)
{
    // "localhost", "." and an empty host all become the IPv4 loopback address, so the name is
    // never looked up.
    const QString alvo = host == QLatin1String("localhost") || host == QLatin1String(".") || host.isEmpty()
                             ? QStringLiteral("127.0.0.1")
                             : host;
    QUdpSocket socket;
    socket.connectToHost(alvo, 1434);
    // A socket that does not connect within esperaMs goes straight to the throw.
    if (socket.waitForConnected(esperaMs)) {
        // CLNT_UCAST_INST: 0x04 followed by the instance name.
        QByteArray pedido(1, '\x04');
        // Characters outside Latin-1 are replaced by toLatin1, so such an instance name will not
        // match.
        pedido += instancia.toLatin1();
        pedido += '\0';
        socket.write(pedido);
        QElapsedTimer relogio;
        relogio.start();
        // Each wait gets only the time left, so all replies together stay within esperaMs; a
        // datagram that is not an SVR_RESP is ignored and the loop waits for another.
        while (relogio.elapsed() < esperaMs && socket.state() == QAbstractSocket::ConnectedState) {
            if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(int(esperaMs - relogio.elapsed())))
                break;
            const QByteArray resposta = socket.readAll();
            // SVR_RESP: 0x05, length (2 bytes), then "key;value;..." pairs.
            if (resposta.size() > 3 && resposta.at(0) == '\x05') {
                const QList<QByteArray> campos = resposta.mid(3).split(';');
                // Fields come as key/value pairs, so i steps by two; in "ServerName;A;tcp;1433;;"
                // the key "tcp" at index 2 gives 1433.
                for (qsizetype i = 0; i + 1 < campos.size(); i += 2) {
                    if (campos.at(i).compare("tcp", Qt::CaseInsensitive) == 0) {
                        bool ok = false;
                        const int porta = campos.at(i + 1).toInt(&ok);
                        if (ok && porta > 0)
                            return porta;
                    }
                }
            }
        }
    }
    // Reached when there is no connection, no reply in time, or a reply with no usable tcp port.
    throw ErroBanco(QStringLiteral("Instância %1\\%2 do SQL Server não encontrada (o serviço SQL Browser não respondeu)")
                        .arg(host, instancia));
}
