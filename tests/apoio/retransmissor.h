#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>

class QThread;
class RetransmissorTrabalho;

// A TCP link between the program under test and a database server that the
// test can make go silent, cut, or come back, as a restaurant's network
// does. It runs on a thread of its own, so a test whose own thread waits
// does not hold it.
//
//   Retransmissor r(QStringLiteral("127.0.0.1"), portaDoMariaDB);
//   config.definir("Server", r.endereco());   // "127.0.0.1:PORT"
//   r.silenciar();   // nothing answers, nothing is refused (a pulled cable)
//   r.cortar();      // open links reset, new ones refused
//   r.voltar();      // works again; what silence held back is delivered
class Retransmissor
{
public:
    enum class Modo {
        Normal,
        Silencio,          // nothing passes either way; new links are accepted and left silent
        SilencioNaVolta,   // what the program sends reaches the server; the answers do not come back
        Cortado            // every link reset, new ones refused
    };

    Retransmissor(const QString &host, quint16 portaDestino);
    ~Retransmissor();

    QString endereco() const; // host:port to give the program
    quint16 porta() const { return m_porta; }

    void silenciar() { definirModo(Modo::Silencio); }
    void silenciarVolta() { definirModo(Modo::SilencioNaVolta); }
    void cortar() { definirModo(Modo::Cortado); }
    void voltar() { definirModo(Modo::Normal); }
    void definirModo(Modo modo);
    // Every answer from the server reaches the program ms later: a slow
    // store on a slow link, each round trip paying it.
    void definirAtraso(int ms);

    // Cuts every link, as cortar(), the moment the program sends bytes that
    // contain trecho (case-insensitive), before they reach the server:
    // a connection lost in the middle of an operation.
    void cortarAoVer(const QByteArray &trecho);
    // Lets those bytes reach the server, then silences the way back (the
    // statement is done, its answer never comes).
    void silenciarVoltaAoVer(const QByteArray &trecho);

    // Links the program opened so far (attempts while cut included).
    int conexoes() const { return m_conexoes.load(); }
    // Times the program sent something that silence held back: a call is
    // waiting for its answer.
    int retidas() const { return m_retidas.load(); }

private:
    QThread *m_thread;
    RetransmissorTrabalho *m_trabalho;
    quint16 m_porta = 0;
    std::atomic<int> m_conexoes{0};
    std::atomic<int> m_retidas{0};
};
