// The scale driver on one end of a pseudo-terminal pair, the test (or the
// simulator) on the other: frames of every protocol family, readings with no
// weight, time-outs, ports that do not open, the settings given to the port.
#include "balanca.h"
#include "config_balanca.h"
#include "erro_balanca.h"
#include "erros.h"
#include "modelos_balanca.h"
#include "simulador.h"
#include "terminal_pty.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Situacao = LeituraPeso::Situacao;
// Declared as metatypes so these enums can be QTest data columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(Situacao)
Q_DECLARE_METATYPE(SimuladorBalanca::Familia)
Q_DECLARE_METATYPE(SimuladorBalanca::Estado)

namespace {

// What open() was given, before it goes to a pseudo-terminal instead (the
// defaults are settings the driver never uses), and how many bytes the port
// has read since.
struct AjustesPorta
{
    QString nome;
    qint32 baud = 0;
    QSerialPort::DataBits dados = QSerialPort::Data5;
    QSerialPort::Parity paridade = QSerialPort::MarkParity;
    QSerialPort::StopBits parada = QSerialPort::TwoStop;
    QSerialPort::FlowControl fluxo = QSerialPort::SoftwareControl;
    int aberturas = 0;
    // A running total of the bytes seen at readyRead, never reset. entregar() waits for it to
    // reach a target.
    qint64 lidos = 0;
};

} // namespace

// A port that records its settings and opens the test's pseudo-terminal,
// whatever name the driver gave it ("COM1" does not exist here). It counts
// the bytes it reads before the driver sees them, so a test knows when a
// part it wrote has really been read (a pseudo-terminal passes bytes on
// later, not during write()).
class PortaGravadora : public QSerialPort
{
    Q_OBJECT

public:
    PortaGravadora(QString destino, AjustesPorta &vistos, QObject *pai)
        : QSerialPort(pai), m_destino(std::move(destino)), m_vistos(vistos)
    {
        // Connected before the driver's slot, which reads everything.
        connect(this, &QIODevice::readyRead, this, [this] { m_vistos.lidos += bytesAvailable(); });
    }

    // The settings are recorded before the name is swapped, so vistos.nome keeps the driver's name
    // ("COM1"), not the pseudo-terminal's. Each open counts, which lets tests check that the port
    // opens once.
    bool open(OpenMode modo) override
    {
        m_vistos.nome = portName();
        m_vistos.baud = baudRate();
        m_vistos.dados = dataBits();
        m_vistos.paridade = parity();
        m_vistos.parada = stopBits();
        m_vistos.fluxo = flowControl();
        ++m_vistos.aberturas;
        setPortName(m_destino);
        return QSerialPort::open(modo);
    }

private:
    QString m_destino;
    AjustesPorta &m_vistos;
};

namespace {

// The driver on the slave end of a pseudo-terminal, the test on the master.
struct Bancada
{
    TerminalPty pty;
    AjustesPorta vistos;
    // The factory captures this, so pty and vistos must be declared before balanca, as they are,
    // and a Bancada must not be copied or moved.
    Balanca balanca{nullptr, [this](QObject *pai) { return new PortaGravadora(pty.nome(), vistos, pai); }};

    // This only configures the driver and opens the pseudo-terminal. Activation happens later, in
    // the test.
    bool abrir(int modelo)
    {
        balanca.setModelo(modelo);
        balanca.setPorta(QStringLiteral("COM1"));
        return pty.abrir();
    }

    // Writes bytes and runs the event loop until the driver's port has read
    // them all (false after 5 s).
    bool entregar(QByteArrayView bytes)
    {
        // The target is relative: with 10 bytes already read, a 7-byte part waits until lidos
        // reaches 17.
        const qint64 alvo = vistos.lidos + bytes.size();
        if (!pty.escrever(bytes))
            return false;
        QDeadlineTimer limite(5000);
        // qWait runs the event loop, which lets the port's readyRead fire and be counted.
        while (vistos.lidos < alvo && !limite.hasExpired())
            QTest::qWait(1);
        return vistos.lidos >= alvo;
    }
};

// The copy stops at the first NUL byte, and none of the frames below contains one.
QByteArray b(const char *bytes)
{
    return QByteArray(bytes);
}

LeituraPeso leitura(const QSignalSpy &spy, int i = 0)
{
    return spy.at(i).at(0).value<LeituraPeso>();
}

// Weights are compared with a tolerance, because values like 1.240 are not exact in binary.
bool pesoIgual(double a, double b)
{
    return qAbs(a - b) < 1e-9;
}

} // namespace

class TstBalanca : public QObject
{
    Q_OBJECT

private slots:
    void quadros_data()
    {
        QTest::addColumn<int>("modelo");
        QTest::addColumn<QByteArray>("pedido");     // what the driver must send
        QTest::addColumn<QByteArrayList>("partes"); // the answer, each part in its own read
        QTest::addColumn<Situacao>("situacao");
        QTest::addColumn<double>("kg");

        const QByteArray enq(1, '\x05');
        const auto I = Situacao::Invalida;
        // ENQ / STX-ETX (Toledo, model 2)
        QTest::newRow("enq: peso") << 2 << enq << QByteArrayList{b("\x02" "01234" "\x03")} << Situacao::Estavel << 1.234;
        QTest::newRow("enq: PP.PPP CR") << 2 << enq << QByteArrayList{b("\x02" "12.345\r")} << Situacao::Estavel << 12.345;
        QTest::newRow("enq: instável") << 2 << enq << QByteArrayList{b("\x02" "IIIII" "\x03")} << Situacao::Instavel << 0.0;
        QTest::newRow("enq: negativo") << 2 << enq << QByteArrayList{b("\x02" "NNNNN" "\x03")} << Situacao::Negativo << 0.0;
        QTest::newRow("enq: sobrecarga") << 2 << enq << QByteArrayList{b("\x02" "SSSSS" "\x03")} << Situacao::Sobrecarga << 0.0;
        QTest::newRow("enq: dígito trocado") << 2 << enq << QByteArrayList{b("\x02" "12a45" "\x03")} << I << 0.0;
        // Four digits are one short, so the frame is invalid.
        QTest::newRow("enq: curto") << 2 << enq << QByteArrayList{b("\x02" "1234" "\x03")} << I << 0.0;
        QTest::newRow("enq: fim sem início") << 2 << enq << QByteArrayList{b("01234" "\x03")} << I << 0.0;
        QTest::newRow("enq: início sem fim") << 2 << enq << QByteArrayList{b("\x02" "0123456789")} << I << 0.0;
        // Noise before STX is skipped, and its part arrives in a read of its own.
        QTest::newRow("enq: ruído antes") << 2 << enq << QByteArrayList{b("\xff\x7f"), b("\x02" "00500" "\x03")} << Situacao::Estavel << 0.5;
        // A second STX starts the frame over: only the bytes after the last one count, 00750 →
        // 0.75 kg.
        QTest::newRow("enq: início perdido") << 2 << enq << QByteArrayList{b("\x02" "01" "\x02" "00750" "\x03")} << Situacao::Estavel << 0.75;
        QTest::newRow("enq: em três leituras") << 2 << enq << QByteArrayList{b("\x02" "01"), b("23"), b("4" "\x03")} << Situacao::Estavel << 1.234;

        // Toledo continuous output (model 20): nothing is sent to the scale.
        const QByteArray nada;
        QTest::newRow("contínuo: peso com checksum") << 20 << nada << QByteArrayList{b("\x02" "-0 001234000000\r*")} << Situacao::Estavel << 1.234;
        QTest::newRow("contínuo: sem tara") << 20 << nada << QByteArrayList{b("\x02" "-0 002500\rM")} << Situacao::Estavel << 2.5;
        // Without checksum the next STX ends a frame; the newest frame wins.
        QTest::newRow("contínuo: sem checksum") << 20 << nada << QByteArrayList{b("\x02" "-0 001234000000\r" "\x02" "-0 001240000000\r")} << Situacao::Estavel << 1.240;
        // A lone STX ends the first frame when there is no checksum.
        QTest::newRow("contínuo: sem checksum, um quadro") << 20 << nada << QByteArrayList{b("\x02" "-0 001234000000\r"), b("\x02")} << Situacao::Estavel << 1.234;
        QTest::newRow("contínuo: brancos à esquerda") << 20 << nada << QByteArrayList{b("\x02" "-0   1234000000\rJ")} << Situacao::Estavel << 1.234;
        QTest::newRow("contínuo: gramas") << 20 << nada << QByteArrayList{b("\x02" "*0!001234000000\r,")} << Situacao::Estavel << 1.234;
        // The expected value is a pound reading converted at 0.45359237 kg per pound.
        QTest::newRow("contínuo: libras") << 20 << nada << QByteArrayList{b("\x02" ",  001000000000\rD")} << Situacao::Estavel << 4.5359237;
        QTest::newRow("contínuo: instável") << 20 << nada << QByteArrayList{b("\x02" "-8 001234000000\r\"")} << Situacao::Instavel << 0.0;
        QTest::newRow("contínuo: negativo") << 20 << nada << QByteArrayList{b("\x02" "-2 000250000000\r+")} << Situacao::Negativo << -0.25;
        QTest::newRow("contínuo: sobrecarga") << 20 << nada << QByteArrayList{b("\x02" "-4 999999000000\rz")} << Situacao::Sobrecarga << 0.0;
        // The weight digit differs from the first row while the last byte stays the same, so the
        // check fails.
        QTest::newRow("contínuo: checksum errado") << 20 << nada << QByteArrayList{b("\x02" "-0 001235000000\r*")} << I << 0.0;
        QTest::newRow("contínuo: sem CR") << 20 << nada << QByteArrayList{b("\x02" "-0 00123400000000000")} << I << 0.0;
        // The tail of a frame cut before STX is thrown away, and the full frame that follows is
        // read.
        QTest::newRow("contínuo: cauda do quadro anterior") << 20 << nada << QByteArrayList{b("4000000\r*"), b("\x02" "-0 001234000000\r*")} << Situacao::Estavel << 1.234;
        QTest::newRow("contínuo: em três leituras") << 20 << nada << QByteArrayList{b("\x02" "-0 00"), b("1234000"), b("000\r*")} << Situacao::Estavel << 1.234;

        // "W" command (model 16)
        const QByteArray w("W");
        QTest::newRow("W: peso") << 16 << w << QByteArrayList{b("\x02" "01.234\r")} << Situacao::Estavel << 1.234;
        QTest::newRow("W: instável") << 16 << w << QByteArrayList{b("\x02" "?A\r")} << Situacao::Instavel << 0.0;
        // 0xC1 with its top bit cleared is 'A' (0x41), so a status byte carrying a parity bit
        // reads the same as in the row above.
        QTest::newRow("W: instável com paridade") << 16 << w << QByteArrayList{b("\x02" "?\xc1\r")} << Situacao::Instavel << 0.0;
        QTest::newRow("W: sobrecarga") << 16 << w << QByteArrayList{b("\x02" "?B\r")} << Situacao::Sobrecarga << 0.0;
        QTest::newRow("W: abaixo de zero") << 16 << w << QByteArrayList{b("\x02" "?D\r")} << Situacao::Negativo << 0.0;
        QTest::newRow("W: fora da faixa de zero") << 16 << w << QByteArrayList{b("\x02" "?H\r")} << I << 0.0;
        // Only a point is taken as the decimal separator in this family.
        QTest::newRow("W: vírgula") << 16 << w << QByteArrayList{b("\x02" "01,234\r")} << I << 0.0;
        QTest::newRow("W: status sem o bit 6") << 16 << w << QByteArrayList{b("\x02" "?" "\x01" "\r")} << I << 0.0;
        QTest::newRow("W: em duas leituras") << 16 << w << QByteArrayList{b("\x02" "01."), b("234\r")} << Situacao::Estavel << 1.234;

        // S11 / S14 (Magellan, model 9)
        const QByteArray s11("S11\r");
        // The weight digits follow the echoed command: S11 then 01234 → 1.234 kg.
        QTest::newRow("S11: peso") << 9 << s11 << QByteArrayList{b("S1101234\r")} << Situacao::Estavel << 1.234;
        QTest::newRow("S14: peso") << 9 << s11 << QByteArrayList{b("S14401234\r")} << Situacao::Estavel << 1.234;
        QTest::newRow("S14: zero estável") << 9 << s11 << QByteArrayList{b("S143\r")} << Situacao::Estavel << 0.0;
        QTest::newRow("S14: instável") << 9 << s11 << QByteArrayList{b("S141\r")} << Situacao::Instavel << 0.0;
        QTest::newRow("S14: sobrecarga") << 9 << s11 << QByteArrayList{b("S142\r")} << Situacao::Sobrecarga << 0.0;
        QTest::newRow("S14: abaixo de zero") << 9 << s11 << QByteArrayList{b("S145\r")} << Situacao::Negativo << 0.0;
        QTest::newRow("S14: sem zero") << 9 << s11 << QByteArrayList{b("S140\r")} << I << 0.0;
        QTest::newRow("S11: dígito trocado") << 9 << s11 << QByteArrayList{b("S11012x4\r")} << I << 0.0;
        QTest::newRow("S11: fim sem início") << 9 << s11 << QByteArrayList{b("01234\r")} << I << 0.0;
        QTest::newRow("S11: em três leituras") << 9 << s11 << QByteArrayList{b("S1"), b("1012"), b("34\r")} << Situacao::Estavel << 1.234;
    }
    void quadros()
    {
        QFETCH(int, modelo);
        QFETCH(QByteArray, pedido);
        QFETCH(QByteArrayList, partes);
        QFETCH(Situacao, situacao);
        QFETCH(double, kg);

        Bancada t;
        QVERIFY(t.abrir(modelo));
        Balanca &balanca = t.balanca;
        QSignalSpy lido(&balanca, &Balanca::pesoLido);
        QSignalSpy falhou(&balanca, &Balanca::leituraFalhou);

        QVERIFY(balanca.iniciarLeitura(5000));
        QVERIFY(balanca.ativa());
        // Waits until the driver has written exactly the request; QTRY keeps polling the event
        // loop until it matches or times out.
        if (!pedido.isEmpty())
            QTRY_COMPARE(t.pty.recebido(), pedido);
        for (const QByteArray &parte : partes) {
            // Checked before each part, so a reading is never emitted from a partial frame.
            QCOMPARE(lido.count(), 0); // a part is never taken for the whole
            QVERIFY(t.entregar(parte));
        }
        QCOMPARE(lido.count(), 1);
        QCOMPARE(falhou.count(), 0);
        QCOMPARE(leitura(lido).situacao, situacao);
        QVERIFY2(pesoIgual(leitura(lido).kg, kg), qPrintable(QString::number(leitura(lido).kg, 'f', 6)));
        QVERIFY(!balanca.lendo());
        QVERIFY(balanca.ativa()); // the port stays open for the next tick
        // A continuous-output scale is never written to.
        if (pedido.isEmpty())
            QCOMPARE(t.pty.recebido(), QByteArray());
    }

    void silencio_data()
    {
        QTest::addColumn<int>("modelo");
        QTest::addColumn<int>("timeout");
        QTest::newRow("enq") << 2 << 300;
        QTest::newRow("contínuo") << 20 << 300;
        QTest::newRow("W") << 16 << 200;
        QTest::newRow("S11") << 9 << 200;
        // A time-out of 0 still sends its result through the event loop, which is why lido.wait()
        // is needed.
        QTest::newRow("timeout 0") << 2 << 0;
    }
    void silencio()
    {
        QFETCH(int, modelo);
        QFETCH(int, timeout);
        Bancada t;
        QVERIFY(t.abrir(modelo));
        Balanca &balanca = t.balanca;
        QSignalSpy lido(&balanca, &Balanca::pesoLido);
        QElapsedTimer relogio;
        relogio.start();
        QVERIFY(balanca.iniciarLeitura(timeout));
        QVERIFY(lido.wait(timeout + 5000));
        // It waited the whole time-out, and gave up with no weight.
        QVERIFY2(relogio.elapsed() >= timeout, qPrintable(QString::number(relogio.elapsed())));
        QCOMPARE(lido.count(), 1);
        // Compared whole, so the weight must also be empty.
        QCOMPARE(leitura(lido), LeituraPeso::so(Situacao::SemResposta));
        QVERIFY(!balanca.lendo());
    }

    void respostaAtrasadaNaoServeAProxima()
    {
        // An answer that comes after its reading gave up belongs to nobody.
        Bancada t;
        QVERIFY(t.abrir(2));
        Balanca &balanca = t.balanca;
        QSignalSpy lido(&balanca, &Balanca::pesoLido);
        // A 50 ms time-out makes the reading give up before the answer is written.
        QVERIFY(balanca.iniciarLeitura(50));
        QVERIFY(lido.wait());
        QCOMPARE(leitura(lido).situacao, Situacao::SemResposta);
        QVERIFY(t.entregar("\x02" "01234" "\x03"));
        // The late frame is dropped, not kept: the count stays at 1.
        QCOMPARE(lido.count(), 1);

        // Cleared so the second request is checked on its own.
        t.pty.limparRecebido();
        QVERIFY(balanca.iniciarLeitura(5000));
        QTRY_COMPARE(t.pty.recebido(), QByteArray(1, '\x05'));
        QVERIFY(t.entregar("\x02" "IIIII" "\x03"));
        QCOMPARE(lido.count(), 2);
        // The second reading reports its own answer, not the stale 1.234.
        QCOMPARE(leitura(lido, 1).situacao, Situacao::Instavel);
    }

    void umaLeituraPorVez()
    {
        Bancada t;
        QVERIFY(t.abrir(2));
        Balanca &balanca = t.balanca;
        QSignalSpy lido(&balanca, &Balanca::pesoLido);
        QVERIFY(balanca.iniciarLeitura(5000));
        QVERIFY(balanca.lendo());
        // Refused while a reading is pending, whatever time-out is given.
        QVERIFY(!balanca.iniciarLeitura(5000));
        QVERIFY(!balanca.iniciarLeitura(0));
        QTRY_COMPARE(t.pty.recebido(), QByteArray(1, '\x05'));
        QVERIFY(t.entregar("\x02" "00100" "\x03"));
        QCOMPARE(lido.count(), 1);
        // The refused calls sent nothing: still a single ENQ.
        QCOMPARE(t.pty.recebido(), QByteArray(1, '\x05')); // one request only
        QCOMPARE(leitura(lido).kg, 0.1);
        QVERIFY(balanca.iniciarLeitura(5000)); // free again
    }

    void portaQueNaoAbre()
    {
        // There is no Bancada here, so the driver opens a real QSerialPort on a path that does not
        // exist.
        Balanca balanca;
        balanca.setModelo(2);
        balanca.setPorta(QStringLiteral("/dev/nao-existe-balanca"));
        try {
            balanca.ativar();
            QFAIL("a porta inexistente abriu");
        } catch (const ErroBalanca &e) {
            QVERIFY2(e.texto().contains(QStringLiteral("/dev/nao-existe-balanca")), qPrintable(e.texto()));
        }
        QVERIFY(!balanca.ativa());

        // A reading reports it as a failure, from the event loop.
        QSignalSpy lido(&balanca, &Balanca::pesoLido);
        QSignalSpy falhou(&balanca, &Balanca::leituraFalhou);
        QVERIFY(balanca.iniciarLeitura(5000));
        // Zero right after the call: the failure arrives only once the event loop runs.
        QCOMPARE(falhou.count(), 0);
        QVERIFY(falhou.wait());
        QCOMPARE(falhou.count(), 1);
        QVERIFY(falhou.at(0).at(0).toString().contains(QStringLiteral("/dev/nao-existe-balanca")));
        QCOMPARE(lido.count(), 0);
        QVERIFY(!balanca.lendo());
        QVERIFY(!balanca.ativa());
    }

    void modeloForaDaLista_data()
    {
        QTest::addColumn<int>("modelo");
        QTest::addColumn<QString>("texto");
        QTest::newRow("0") << 0 << QStringLiteral("Nenhuma balança configurada");
        QTest::newRow("34") << 34 << QStringLiteral("O modelo de balança 34 não existe: os modelos vão de 1 a 33.");
        QTest::newRow("negativo") << -1 << QStringLiteral("O modelo de balança -1 não existe");
    }
    void modeloForaDaLista()
    {
        QFETCH(int, modelo);
        QFETCH(QString, texto);
        Bancada t;
        QVERIFY(t.abrir(modelo));
        Balanca &balanca = t.balanca;
        // Checks that ativar() throws, then repeats the call to inspect the message.
        QVERIFY_THROWS_EXCEPTION(ErroBalanca, balanca.ativar());
        try {
            balanca.ativar();
        } catch (const ErroBalanca &e) {
            // startsWith, because the message may say more after this part.
            QVERIFY2(e.texto().startsWith(texto), qPrintable(e.texto()));
        }
        QVERIFY(!balanca.ativa());
        QSignalSpy falhou(&balanca, &Balanca::leituraFalhou);
        QVERIFY(balanca.iniciarLeitura(100));
        QVERIFY(falhou.wait());
        QVERIFY(falhou.at(0).at(0).toString().startsWith(texto));
        // The model is refused before any port is opened.
        QCOMPARE(t.vistos.aberturas, 0); // no port was touched
    }

    void modelos_data()
    {
        // Every model of the list, by number: its family's request and its
        // character settings; the baud rate is always the station's.
        QTest::addColumn<int>("modelo");
        QTest::addColumn<QByteArray>("pedido");
        QTest::addColumn<int>("dados");
        QTest::addColumn<int>("paridade");
        for (int m = 1; m <= 33; ++m) {
            // The defaults are an ENQ request and 8 data bits with no parity. Models 9, 16 and 20
            // use 7 bits with even parity, and 20 sends nothing.
            QByteArray pedido(1, '\x05');
            int dados = QSerialPort::Data8;
            int paridade = QSerialPort::NoParity;
            if (m == 9 || m == 16 || m == 20) {
                pedido = m == 9 ? QByteArray("S11\r") : m == 16 ? QByteArray("W") : QByteArray();
                dados = QSerialPort::Data7;
                paridade = QSerialPort::EvenParity;
            }
            // Names the row after the model's entry in the list, for each number from 1 to 33.
            QTest::addRow("%d %s", m, modeloBalanca(m)->nome) << m << pedido << dados << paridade;
        }
    }
    void modelos()
    {
        QFETCH(int, modelo);
        QFETCH(QByteArray, pedido);
        QFETCH(int, dados);
        QFETCH(int, paridade);
        Bancada t;
        QVERIFY(t.abrir(modelo));
        Balanca &balanca = t.balanca;
        const AjustesPorta &vistos = t.vistos;
        // Changing the port and baud is accepted here because the scale is not yet active.
        balanca.setPorta(QStringLiteral("COM7"));
        balanca.setBaud(4800);
        QSignalSpy lido(&balanca, &Balanca::pesoLido);
        // Nothing answers, so the reading ends by time-out; the request is checked after that.
        QVERIFY(balanca.iniciarLeitura(100));
        QCOMPARE(vistos.aberturas, 1);
        QCOMPARE(vistos.nome, QStringLiteral("COM7"));
        QCOMPARE(vistos.baud, 4800);
        QCOMPARE(int(vistos.dados), dados);
        QCOMPARE(int(vistos.paridade), paridade);
        QCOMPARE(vistos.parada, QSerialPort::OneStop);
        QCOMPARE(vistos.fluxo, QSerialPort::NoFlowControl);
        QVERIFY(lido.wait());
        QCOMPARE(t.pty.recebido(), pedido);
    }

    void toledoDoCfgComTimeout500()
    {
        // Modelo 2, Timeout 500, no Porta nor Baudrate: a Toledo on COM1 at
        // 9600 8N1, and every reading waits up to 500 ms.
        QTemporaryDir pasta;
        const QString cfg = pasta.filePath(QStringLiteral("cfg.ini"));
        QFile f(cfg);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Balanca]\nModelo=2\nTimeout=500\n");
        f.close();

        Bancada t;
        // The pty is opened directly because the model comes from the cfg, not from abrir().
        QVERIFY(t.pty.abrir());
        Balanca &balanca = t.balanca;
        const AjustesPorta &vistos = t.vistos;
        int timeout = 0;
        aplicarConfigBalanca(cfg, balanca, timeout);
        QCOMPARE(balanca.modelo(), 2);
        QCOMPARE(timeout, 500);

        QSignalSpy lido(&balanca, &Balanca::pesoLido);
        for (int i = 1; i <= 2; ++i) {
            QElapsedTimer relogio;
            relogio.start();
            QVERIFY(balanca.iniciarLeitura(timeout));
            QVERIFY(lido.wait(10000));
            // Each of the two readings waits the whole 500 ms read from the file.
            QVERIFY2(relogio.elapsed() >= 500, qPrintable(QString::number(relogio.elapsed())));
            QCOMPARE(leitura(lido, i - 1).situacao, Situacao::SemResposta);
        }
        // The port is opened once and stays open across both readings, which sent two ENQs.
        QCOMPARE(vistos.aberturas, 1);
        QCOMPARE(vistos.nome, QStringLiteral("COM1"));
        QCOMPARE(vistos.baud, 9600);
        QCOMPARE(vistos.dados, QSerialPort::Data8);
        QCOMPARE(vistos.paridade, QSerialPort::NoParity);
        QCOMPARE(vistos.parada, QSerialPort::OneStop);
        QCOMPARE(t.pty.recebido(), QByteArray(2, '\x05'));
    }

    void ajustesSoComBalancaInativa()
    {
        Bancada t;
        QVERIFY(t.abrir(2));
        Balanca &balanca = t.balanca;
        balanca.desativar(); // inactive: nothing happens
        QVERIFY(!balanca.ativa());
        balanca.ativar();
        QVERIFY(balanca.ativa());
        balanca.ativar(); // active already: nothing happens
        // Setters return false while the scale is active and leave the values as they were.
        QVERIFY(!balanca.setModelo(20));
        QVERIFY(!balanca.setPorta(QStringLiteral("COM2")));
        QVERIFY(!balanca.setBaud(4800));
        QCOMPARE(balanca.modelo(), 2);
        QCOMPARE(balanca.porta(), QStringLiteral("COM1"));
        // 9600 is the default baud, since abrir() never set one.
        QCOMPARE(balanca.baud(), 9600);
        QCOMPARE(t.vistos.aberturas, 1);
        balanca.desativar();
        QVERIFY(!balanca.ativa());
        QVERIFY(balanca.setModelo(20));
        QVERIFY(balanca.setBaud(4800));
        QCOMPARE(balanca.modelo(), 20);
    }

    void desativarDescartaALeitura()
    {
        Bancada t;
        QVERIFY(t.abrir(2));
        Balanca &balanca = t.balanca;
        QSignalSpy lido(&balanca, &Balanca::pesoLido);
        QSignalSpy falhou(&balanca, &Balanca::leituraFalhou);
        QVERIFY(balanca.iniciarLeitura(100));
        QTRY_COMPARE(t.pty.recebido(), QByteArray(1, '\x05'));
        // Deactivating while a request is pending discards the reading.
        balanca.desativar();
        QVERIFY(!balanca.lendo());
        QVERIFY(!balanca.ativa());
        QVERIFY(t.pty.escrever("\x02" "01234" "\x03"));
        QTest::qWait(300); // past the time-out the reading had
        // Neither the bytes that arrived nor the time-out that passed produce a signal.
        QCOMPARE(lido.count(), 0);
        QCOMPARE(falhou.count(), 0);
    }

    void portaSomeDuranteALeitura()
    {
        // The scale's cable pulled (here: the other end of the pair gone)
        // while a reading waits: the reading fails, the port is released.
        auto pty = std::make_unique<TerminalPty>();
        QVERIFY(pty->abrir());
        Balanca balanca;
        balanca.setModelo(2);
        balanca.setPorta(pty->nome());
        QSignalSpy lido(&balanca, &Balanca::pesoLido);
        QSignalSpy falhou(&balanca, &Balanca::leituraFalhou);
        QVERIFY(balanca.iniciarLeitura(10000));
        QTRY_COMPARE(pty->recebido(), QByteArray(1, '\x05'));
        pty.reset();
        // 5 s is well under the 10 s time-out, so the failure comes from the port itself.
        QVERIFY(falhou.wait(5000));
        QCOMPARE(lido.count(), 0);
        QVERIFY(!balanca.ativa());
    }

    void simulador_data()
    {
        // The simulator of tools/ against the driver, family by family.
        using F = SimuladorBalanca::Familia;
        using E = SimuladorBalanca::Estado;
        QTest::addColumn<F>("familia");
        QTest::addColumn<int>("modelo");
        QTest::addColumn<E>("estado");
        QTest::addColumn<double>("peso");
        QTest::addColumn<Situacao>("situacao");
        QTest::addColumn<double>("kg");
        const struct
        {
            const char *nome;
            F familia;
            int modelo;
        } familias[] = {{"enq", F::Enq, 2}, {"contínuo", F::Continuo, 20}, {"W", F::ComandoW, 16}, {"S11", F::S11, 9}};
        for (const auto &f : familias) {
            // Adds the row name and the first two columns, and returns the row so the caller
            // appends the rest.
            auto linha = [&](const char *caso) -> QTestData & {
                return QTest::addRow("%s: %s", f.nome, caso) << f.familia << f.modelo;
            };
            linha("estável") << E::Estavel << 2.375 << Situacao::Estavel << 2.375;
            linha("instável") << E::Instavel << 2.375 << Situacao::Instavel << 0.0;
            linha("negativo") << E::Negativo << 0.0 << Situacao::Negativo << 0.0;
            linha("sobrecarga") << E::Sobrecarga << 2.375 << Situacao::Sobrecarga << 0.0;
            // A silent simulator gives SemResposta after the 300 ms time-out of simulador().
            linha("mudo") << E::Mudo << 2.375 << Situacao::SemResposta << 0.0;
        }
    }
    void simulador()
    {
        QFETCH(SimuladorBalanca::Familia, familia);
        QFETCH(int, modelo);
        QFETCH(SimuladorBalanca::Estado, estado);
        QFETCH(double, peso);
        QFETCH(Situacao, situacao);
        QFETCH(double, kg);
        SimuladorBalanca sim(familia);
        sim.setPeso(peso);
        sim.setEstado(estado);
        QVERIFY(sim.abrir());
        Balanca balanca;
        balanca.setModelo(modelo);
        balanca.setPorta(sim.nomeTerminal());
        QSignalSpy lido(&balanca, &Balanca::pesoLido);
        QVERIFY(balanca.iniciarLeitura(300));
        QVERIFY(lido.wait());
        QCOMPARE(leitura(lido).situacao, situacao);
        QVERIFY(pesoIgual(leitura(lido).kg, kg));
    }

    void comentarioNoValorDoCfg_data()
    {
        QTest::addColumn<QByteArray>("cfg");
        QTest::addColumn<QString>("valor");
        QTest::newRow("ponto e vírgula") << QByteArray("[Balanca]\nModelo=2 ; Toledo\n") << QStringLiteral("2 ; Toledo");
        QTest::newRow("cerquilha") << QByteArray("[Balanca]\nModelo=2\nTimeout=500 # ms\n") << QStringLiteral("500 # ms");
    }
    void comentarioNoValorDoCfg()
    {
        // The ini reader keeps what follows the "=" whole: the message says
        // where a comment belongs.
        QFETCH(QByteArray, cfg);
        QFETCH(QString, valor);
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(QStringLiteral("cfg.ini"));
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(cfg);
        f.close();
        Balanca balanca;
        int timeout = 0;
        try {
            aplicarConfigBalanca(arquivo, balanca, timeout);
            QFAIL("o valor com comentário foi aceito");
        } catch (const ErroVuvavir &e) {
            QVERIFY2(e.texto().contains(QLatin1Char('"') + valor + QLatin1Char('"')), qPrintable(e.texto()));
            QVERIFY2(e.texto().contains(QStringLiteral("Comentários ficam em uma linha própria")), qPrintable(e.texto()));
        }
        // A rejected cfg applies nothing: the model and time-out keep their zero values.
        QCOMPARE(balanca.modelo(), 0);
        QCOMPARE(timeout, 0);
    }
};

// GUI-less main: a QCoreApplication gives the event loop that the signals and ports need.
QTEST_GUILESS_MAIN(TstBalanca)
#include "tst_balanca.moc"
