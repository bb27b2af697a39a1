#pragma once

#include "leitura_peso.h"
#include "protocolo_balanca.h"

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

// The serial scale: a model number (0: no scale, 1 to 33: modelos_balanca.h),
// the port and its baud rate. Activated for weighing, deactivated after.
//
// A reading never blocks: iniciarLeitura() sends the model's request and
// returns; the answer, or its absence when the time-out passes, comes back
// as pesoLido(); a port that cannot be used as leituraFalhou(). One reading
// runs at a time.
class Balanca : public QObject
{
    Q_OBJECT

public:
    // Makes the port object; tests give one that records its settings.
    using FabricaPorta = std::function<QSerialPort *(QObject *parent)>;

    explicit Balanca(QObject *parent = nullptr, FabricaPorta fabrica = {});
    ~Balanca() override;

    // Settings are taken only while the scale is inactive (false otherwise).
    int modelo() const { return m_modelo; }
    bool setModelo(int modelo);
    QString porta() const { return m_porta; }
    bool setPorta(const QString &porta);
    int baud() const { return m_baud; }
    bool setBaud(int baud);

    bool ativa() const { return m_serial != nullptr; }
    // Opens the port with the model's settings; throws ErroBalanca for model
    // 0, a model off the list, a bad baud rate or a port that does not open.
    // Nothing happens when the scale is active already.
    void ativar();
    // Releases the port and drops a reading under way (its signal never
    // comes). Nothing happens when the scale is inactive.
    void desativar();

    bool lendo() const { return m_lendo; }
    // Starts one reading that waits up to timeoutMs for the answer,
    // activating the scale first when it is inactive. Returns false, and
    // does nothing, while another reading is under way.
    bool iniciarLeitura(int timeoutMs);

signals:
    void pesoLido(const LeituraPeso &leitura);
    void leituraFalhou(const QString &motivo);

private:
    void chegaramBytes();
    void concluir(const LeituraPeso &leitura);
    void falhar(const QString &motivo);
    void erroDaPorta(QSerialPort::SerialPortError erro);

    FabricaPorta m_fabrica;
    int m_modelo = 0;
    QString m_porta = QStringLiteral("COM1");
    int m_baud = 9600;

    QSerialPort *m_serial = nullptr;
    std::unique_ptr<ProtocoloBalanca> m_protocolo;
    QByteArray m_recebido;
    QTimer m_prazo;
    bool m_lendo = false;
    quint64 m_leitura = 0; // tells a late queued failure from the current reading
};
