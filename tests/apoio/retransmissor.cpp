/*
 * A TCP relay whose sockets all live on a thread of their own. Retransmissor owns a QThread and a
 * RetransmissorTrabalho moved onto it. Every call that changes the relay crosses to that thread as
 * a blocking queued invocation, so the test's thread goes on only after the worker has applied the
 * change. The worker listens on a localhost port and pairs each accepted program socket with a new
 * socket to the destination. repassar() moves bytes between the two by the current mode, which a
 * trigger string seen in the data can also switch. The two counters are atomics owned by
 * Retransmissor and held by reference, so the test reads them without a queued call.
 */
#include "retransmissor.h"

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

// Lives on the relay's thread; the Retransmissor calls it with blocking
// queued calls.
class RetransmissorTrabalho : public QObject
{
public:
    // The counter references point into the Retransmissor, which deletes this worker in its
    // destructor before its own members go, so they never dangle.
    RetransmissorTrabalho(QString host, quint16 destino, std::atomic<int> &conexoes, std::atomic<int> &retidas)
        : m_host(std::move(host)), m_destino(destino), m_conexoes(conexoes), m_retidas(retidas)
    {
    }

    // The server is created on the first call only, so a later call reuses it. With porta 0 the
    // system picks a free port, and serverPort() reports it; it is 0 when listen() failed.
    quint16 escutar(quint16 porta = 0)
    {
        if (!m_servidor) {
            m_servidor = new QTcpServer(this);
            connect(m_servidor, &QTcpServer::newConnection, this, [this] { aceitar(); });
        }
        m_servidor->listen(QHostAddress::LocalHost, porta);
        return m_servidor->serverPort();
    }

    // Cortado closes the listener and resets every link. Any other mode listens again on the saved
    // m_porta, so the address the program was given stays valid. Returning to Normal calls
    // repassar() on every pair, because bytes that silence left in the socket buffers raise no new
    // readyRead.
    void definirModo(Retransmissor::Modo modo)
    {
        m_modo = modo;
        if (modo == Retransmissor::Modo::Cortado) {
            cortarTudo();
        } else {
            if (!m_servidor->isListening())
                m_servidor->listen(QHostAddress::LocalHost, m_porta);
            if (modo == Retransmissor::Modo::Normal) {
                for (const Par &p : std::as_const(m_pares))
                    repassar(p);
            }
        }
    }

    // The trigger is stored in lower case and compared against lower-cased data, which makes the
    // match case-insensitive. It is looked for within the bytes of one read, and a new call
    // replaces any pending trigger.
    void aoVer(const QByteArray &trecho, Retransmissor::Modo modo)
    {
        m_gatilho = trecho.toLower();
        m_modoNoGatilho = modo;
    }

    // Set once by the Retransmissor's constructor, so definirModo() can listen again on the same
    // port after a cut.
    quint16 m_porta = 0;
    int m_atrasoMs = 0;

private:
    // QPointer members turn null once a socket is deleted by cortarTudo(), so lambdas still
    // connected or queued for this pair see null and skip it.
    struct Par
    {
        QPointer<QTcpSocket> programa;
        QPointer<QTcpSocket> servidor;
    };

    // One newConnection signal can stand for several pending connections, so the loop drains them
    // all. The counter goes up before the mode check, so attempts made while cut are counted too.
    void aceitar()
    {
        while (QTcpSocket *programa = m_servidor->nextPendingConnection()) {
            ++m_conexoes;
            // Parenting to the worker deletes the socket along with the worker, on the relay's
            // thread.
            programa->setParent(this);
            if (m_modo == Retransmissor::Modo::Cortado) {
                programa->abort();
                programa->deleteLater();
                continue;
            }
            // No Nagle on either side, as the client and the server have it:
            // else each small statement waits for the other side's delayed ACK.
            programa->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            auto *servidor = new QTcpSocket(this);
            const Par par{programa, servidor};
            m_pares.append(par);
            // Both sides call the same repassar(par), which checks both directions each time, so
            // data from either end moves either way.
            connect(programa, &QTcpSocket::readyRead, this, [this, par] { repassar(par); });
            connect(servidor, &QTcpSocket::readyRead, this, [this, par] { repassar(par); });
            // Bytes the program sent before this connection was up stayed in its buffer, because
            // repassar() reads only in ConnectedState; they are sent once the connection is made.
            connect(servidor, &QTcpSocket::connected, this, [this, par] {
                par.servidor->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                repassar(par);
            });
            // Either side hanging up closes the other. The null checks cover a side that
            // cortarTudo() has already deleted.
            const auto fechar = [par] {
                if (par.programa)
                    par.programa->disconnectFromHost();
                if (par.servidor)
                    par.servidor->disconnectFromHost();
            };
            connect(programa, &QTcpSocket::disconnected, this, fechar);
            connect(servidor, &QTcpSocket::disconnected, this, fechar);
            servidor->connectToHost(m_host, m_destino);
        }
    }

    // Moves what each side sent to the other, as far as the mode lets it.
    void repassar(const Par &par)
    {
        // Cut or half-gone pairs read nothing and send nothing.
        if (!par.programa || !par.servidor || m_modo == Retransmissor::Modo::Cortado)
            return;
        if (m_modo == Retransmissor::Modo::Silencio) {
            // This counts each readyRead that finds data waiting, not bytes. Since the data stays
            // buffered, a later chunk of the same call counts again.
            if (par.programa->bytesAvailable() > 0)
                ++m_retidas;
            return; // held in the sockets' buffers until voltar()
        }
        // Until the server socket is connected, the program's bytes stay unread.
        if (par.servidor->state() == QAbstractSocket::ConnectedState && par.programa->bytesAvailable() > 0) {
            const QByteArray dados = par.programa->readAll();
            // The trigger is cleared on its first match, so it fires once. Setting m_modo affects
            // every pair, not only this one. With Cortado the matching bytes are dropped before
            // write(); with SilencioNaVolta they are still written below.
            if (!m_gatilho.isEmpty() && dados.toLower().contains(m_gatilho)) {
                m_gatilho.clear();
                m_modo = m_modoNoGatilho;
                if (m_modo == Retransmissor::Modo::Cortado) {
                    cortarTudo();
                    return;
                }
            }
            par.servidor->write(dados);
        }
        // Answers pass only in Normal. Under SilencioNaVolta they pile up in the server socket
        // until voltar() flushes them.
        if (m_modo == Retransmissor::Modo::Normal && par.servidor->bytesAvailable() > 0) {
            const QByteArray volta = par.servidor->readAll();
            // The QPointer is captured by value, so an answer whose program socket is gone before
            // the timer fires is dropped. With 200 ms, answers read at t=0 and t=5 ms are written
            // at 200 and 205 ms.
            if (m_atrasoMs > 0) {
                // Equal delays fire in the order set: the bytes keep theirs.
                QTimer::singleShot(m_atrasoMs, Qt::PreciseTimer, this, [programa = par.programa, volta] {
                    if (programa)
                        programa->write(volta);
                });
            } else {
                par.programa->write(volta);
            }
        }
    }

    // abort() resets at once instead of closing gracefully. deleteLater() is used because this can
    // run inside a slot of one of these very sockets.
    void cortarTudo()
    {
        m_servidor->close(); // refused from now on
        for (const Par &p : std::as_const(m_pares)) {
            if (p.programa) {
                p.programa->abort();
                p.programa->deleteLater();
            }
            if (p.servidor) {
                p.servidor->abort();
                p.servidor->deleteLater();
            }
        }
        m_pares.clear();
    }

    QString m_host;
    quint16 m_destino;
    std::atomic<int> &m_conexoes;
    std::atomic<int> &m_retidas;
    QTcpServer *m_servidor = nullptr;
    QList<Par> m_pares;
    Retransmissor::Modo m_modo = Retransmissor::Modo::Normal;
    QByteArray m_gatilho;
    Retransmissor::Modo m_modoNoGatilho = Retransmissor::Modo::Cortado;
};

// The thread must be running before the blocking queued call, or the call would wait forever.
// m_porta is written on the relay's thread while this thread blocks, so it is ready when the
// constructor returns.
Retransmissor::Retransmissor(const QString &host, quint16 portaDestino)
    : m_thread(new QThread), m_trabalho(new RetransmissorTrabalho(host, portaDestino, m_conexoes, m_retidas))
{
    m_thread->setObjectName(QStringLiteral("retransmissor"));
    m_trabalho->moveToThread(m_thread);
    m_thread->start();
    QMetaObject::invokeMethod(
        m_trabalho,
        [this] {
            m_porta = m_trabalho->escutar();
            m_trabalho->m_porta = m_porta;
        },
        Qt::BlockingQueuedConnection);
}

// The worker is deleted on its own thread, together with its sockets and pending single-shot
// timers, before that thread is stopped and freed.
Retransmissor::~Retransmissor()
{
    QMetaObject::invokeMethod(m_trabalho, [this] { delete m_trabalho; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

QString Retransmissor::endereco() const { return QStringLiteral("127.0.0.1:%1").arg(m_porta); }

void Retransmissor::definirModo(Modo modo)
{
    QMetaObject::invokeMethod(m_trabalho, [this, modo] { m_trabalho->definirModo(modo); }, Qt::BlockingQueuedConnection);
}

void Retransmissor::definirAtraso(int ms)
{
    // Only answers read after this call use the new delay; timers already set keep theirs.
    QMetaObject::invokeMethod(m_trabalho, [this, ms] { m_trabalho->m_atrasoMs = ms; }, Qt::BlockingQueuedConnection);
}

void Retransmissor::cortarAoVer(const QByteArray &trecho)
{
    QMetaObject::invokeMethod(
        m_trabalho, [this, trecho] { m_trabalho->aoVer(trecho, Modo::Cortado); }, Qt::BlockingQueuedConnection);
}

// Shares the single trigger slot with cortarAoVer(): whichever is called last wins.
void Retransmissor::silenciarVoltaAoVer(const QByteArray &trecho)
{
    QMetaObject::invokeMethod(
        m_trabalho, [this, trecho] { m_trabalho->aoVer(trecho, Modo::SilencioNaVolta); }, Qt::BlockingQueuedConnection);
}
