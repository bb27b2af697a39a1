#pragma once

#include "terminal_pty.h"

#include <QObject>
#include <QTimer>
#include <optional>

// A scale on a pseudo-terminal: answers the requests of one protocol family
// (or streams, for the continuous family) with the weight and the state it
// is given. Frames are built here from the protocol descriptions, apart from
// the driver, so each checks the other.
class SimuladorBalanca : public QObject
{
    Q_OBJECT

public:
    enum class Familia { Enq, Continuo, ComandoW, S11 };
    enum class Estado { Estavel, Instavel, Negativo, Sobrecarga, Mudo };

    explicit SimuladorBalanca(Familia familia, QObject *parent = nullptr);

    bool abrir(QString *erro = nullptr);
    QString nomeTerminal() const { return m_terminal.nome(); }

    void setPeso(double kg) { m_kg = kg; }
    double peso() const { return m_kg; }
    void setEstado(Estado estado) { m_estado = estado; }
    Estado estado() const { return m_estado; }
    // Time between two frames of the continuous family (default 50 ms).
    void setIntervaloFluxo(int ms) { m_fluxo.setInterval(ms); }
    int pedidos() const { return m_pedidos; }

    // The answer to one request (for the continuous family, one frame);
    // empty when the scale stays silent.
    QByteArray resposta() const;

    static std::optional<Familia> familiaPorNome(const QString &nome);

signals:
    void respondeu(const QByteArray &resposta);

private:
    void chegaram(const QByteArray &bytes);
    void responder();

    Familia m_familia;
    Estado m_estado = Estado::Estavel;
    double m_kg = 0.0;
    TerminalPty m_terminal;
    QTimer m_fluxo;
    QByteArray m_entrada;
    int m_pedidos = 0;
    bool m_monitor = false; // the request being answered is "S14"

};
