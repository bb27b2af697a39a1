#include "balanca.h"

#include "erro_balanca.h"
#include "modelos_balanca.h"
#include "registro.h"

#include <algorithm>

namespace {

// More than any frame: what piles up beyond it is noise.
constexpr qsizetype kMaxRecebido = 4096;

} // namespace

Balanca::Balanca(QObject *parent, FabricaPorta fabrica) : QObject(parent), m_fabrica(std::move(fabrica))
{
    qRegisterMetaType<LeituraPeso>();
    if (!m_fabrica)
        m_fabrica = [](QObject *pai) { return new QSerialPort(pai); };
    // Precise, so a reading never gives up before its time-out.
    m_prazo.setSingleShot(true);
    m_prazo.setTimerType(Qt::PreciseTimer);
    connect(&m_prazo, &QTimer::timeout, this, [this] {
        if (m_lendo)
            concluir(LeituraPeso::so(LeituraPeso::Situacao::SemResposta));
    });
}

Balanca::~Balanca()
{
    desativar();
}

bool Balanca::setModelo(int modelo)
{
    if (ativa())
        return false;
    m_modelo = modelo;
    return true;
}

bool Balanca::setPorta(const QString &porta)
{
    if (ativa())
        return false;
    m_porta = porta;
    return true;
}

bool Balanca::setBaud(int baud)
{
    if (ativa())
        return false;
    m_baud = baud;
    return true;
}

void Balanca::ativar()
{
    if (m_serial)
        return;
    if (m_modelo == 0)
        throw ErroBalanca(QStringLiteral("Nenhuma balança configurada (Modelo 0)."));
    const ModeloBalanca *modelo = modeloBalanca(m_modelo);
    if (!modelo)
        throw ErroBalanca(QStringLiteral("O modelo de balança %1 não existe: os modelos vão de 1 a %2.")
                              .arg(m_modelo)
                              .arg(kUltimoModeloBalanca));
    if (m_baud <= 0)
        throw ErroBalanca(QStringLiteral("Velocidade inválida para a porta da balança: %1.").arg(m_baud));

    std::unique_ptr<ProtocoloBalanca> protocolo = criarProtocolo(modelo->familia);
    const ConfigSerial caracteres = protocolo->serial();
    QSerialPort *serial = m_fabrica(this);
    serial->setPortName(m_porta);
    serial->setBaudRate(m_baud);
    serial->setDataBits(caracteres.dados);
    serial->setParity(caracteres.paridade);
    serial->setStopBits(caracteres.parada);
    serial->setFlowControl(QSerialPort::NoFlowControl);
    if (!serial->open(QIODevice::ReadWrite)) {
        const QString motivo = serial->errorString();
        delete serial;
        throw ErroBalanca(QStringLiteral("Não foi possível abrir a porta %1 da balança %2: %3")
                              .arg(m_porta, QString::fromUtf8(modelo->nome), motivo));
    }
    // Bytes left in the port from before (a stream nobody read) are old.
    serial->clear(QSerialPort::AllDirections);
    connect(serial, &QSerialPort::readyRead, this, &Balanca::chegaramBytes);
    connect(serial, &QSerialPort::errorOccurred, this, &Balanca::erroDaPorta);
    m_serial = serial;
    m_protocolo = std::move(protocolo);
    m_recebido.clear();
}

void Balanca::desativar()
{
    m_prazo.stop();
    m_lendo = false;
    ++m_leitura;
    if (!m_serial)
        return;
    // The port may be the sender of the signal being handled: it goes once
    // control is back in the event loop.
    QSerialPort *serial = std::exchange(m_serial, nullptr);
    serial->disconnect(this);
    serial->close();
    serial->deleteLater();
    m_protocolo.reset();
    m_recebido.clear();
}

bool Balanca::iniciarLeitura(int timeoutMs)
{
    if (m_lendo)
        return false;
    m_lendo = true;
    const quint64 esta = ++m_leitura;
    // A failure is reported like an answer, from the event loop, so that the
    // caller never gets a signal from inside this call.
    auto falharDepois = [this, esta](const QString &motivo) {
        QTimer::singleShot(0, this, [this, esta, motivo] {
            if (m_lendo && m_leitura == esta)
                falhar(motivo);
        });
    };
    try {
        ativar();
    } catch (const ErroBalanca &e) {
        falharDepois(e.texto());
        return true;
    }
    // Whatever came before the request (a late answer, the stream between
    // readings) is not this reading's answer.
    m_serial->readAll();
    m_recebido.clear();
    const QByteArray pedido = m_protocolo->pedido();
    if (!pedido.isEmpty() && m_serial->write(pedido) != pedido.size()) {
        falharDepois(m_serial->errorString());
        return true;
    }
    m_prazo.start(std::max(0, timeoutMs));
    return true;
}

void Balanca::chegaramBytes()
{
    const QByteArray bytes = m_serial->readAll();
    if (!m_lendo)
        return; // nobody asked: a late answer, or the stream between readings
    m_recebido += bytes;
    // The last whole frame wins: with a streaming scale it is the newest.
    std::optional<LeituraPeso> ultima;
    while (std::optional<LeituraPeso> leitura = m_protocolo->interpretar(m_recebido))
        ultima = leitura;
    if (m_recebido.size() > kMaxRecebido)
        m_recebido.clear();
    if (ultima)
        concluir(*ultima);
}

void Balanca::concluir(const LeituraPeso &leitura)
{
    m_prazo.stop();
    m_lendo = false;
    emit pesoLido(leitura);
}

void Balanca::falhar(const QString &motivo)
{
    // Deactivated first, so the next reading tries to open the port again.
    qCWarning(lcBalanca).noquote() << QStringLiteral("leitura falhou (modelo %1, porta %2): %3").arg(m_modelo).arg(m_porta, motivo);
    desativar();
    emit leituraFalhou(motivo);
}

void Balanca::erroDaPorta(QSerialPort::SerialPortError erro)
{
    // Only the errors that leave the port unusable (unplugged, I/O failed).
    if (erro != QSerialPort::ResourceError && erro != QSerialPort::ReadError && erro != QSerialPort::WriteError)
        return;
    const QString motivo = m_serial ? m_serial->errorString() : QString();
    if (m_lendo)
        falhar(motivo);
    else
        desativar();
}
