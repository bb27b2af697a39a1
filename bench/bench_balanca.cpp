// One weight reading through a pseudo-terminal with the simulator answering,
// against the bare exchange of the same bytes on a QSerialPort (write the
// request, wait until the whole answer is in). A pseudo-terminal moves bytes
// at once, so what is measured is what the program adds to the bytes' time
// on the wire, printed beside it for 9600 baud.
#include "balanca.h"
#include "simulador.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSerialPort>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRodadas = 300;
constexpr int kAquecimento = 30; // rounds not counted

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the loop until pronto() or 2 s; returns whether pronto() came.
template <typename Pronto>
bool esperar(Pronto pronto)
{
    QEventLoop laco;
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, &laco, &QEventLoop::quit);
    limite.start(2000);
    while (!pronto() && limite.isActive())
        laco.processEvents(QEventLoop::WaitForMoreEvents);
    return pronto();
}

struct Caso
{
    const char *nome;
    SimuladorBalanca::Familia familia;
    int modelo;
    QByteArray pedido;
    QSerialPort::DataBits dados;
    QSerialPort::Parity paridade;
};

// Milliseconds per reading through the driver.
double lerComDriver(const Caso &c, const QString &porta)
{
    Balanca balanca;
    balanca.setModelo(c.modelo);
    balanca.setPorta(porta);
    balanca.setBaud(9600);
    balanca.ativar();
    bool chegou = false;
    QObject::connect(&balanca, &Balanca::pesoLido, &balanca, [&](const LeituraPeso &l) { chegou = l.valida(); });
    std::vector<double> tempos;
    for (int i = 0; i < kAquecimento + kRodadas; ++i) {
        chegou = false;
        QElapsedTimer t;
        t.start();
        balanca.iniciarLeitura(1000);
        if (!esperar([&] { return chegou; })) {
            std::fprintf(stderr, "%s: leitura sem peso\n", c.nome);
            return -1;
        }
        if (i >= kAquecimento)
            tempos.push_back(t.nsecsElapsed() / 1e6);
    }
    return mediana(tempos);
}

// Milliseconds per bare exchange of the same bytes.
double trocarSemDriver(const Caso &c, const QString &porta, qsizetype tamanhoResposta)
{
    QSerialPort serial;
    serial.setPortName(porta);
    serial.setBaudRate(9600);
    serial.setDataBits(c.dados);
    serial.setParity(c.paridade);
    if (!serial.open(QIODevice::ReadWrite))
        return -1;
    std::vector<double> tempos;
    for (int i = 0; i < kAquecimento + kRodadas; ++i) {
        QElapsedTimer t;
        t.start();
        serial.write(c.pedido);
        if (!esperar([&] { return serial.bytesAvailable() >= tamanhoResposta; }))
            return -1;
        serial.readAll();
        if (i >= kAquecimento)
            tempos.push_back(t.nsecsElapsed() / 1e6);
    }
    return mediana(tempos);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const Caso casos[] = {
        {"ENQ/STX-ETX (modelo 2)", SimuladorBalanca::Familia::Enq, 2, QByteArray(1, '\x05'), QSerialPort::Data8,
         QSerialPort::NoParity},
        {"comando W (modelo 16)", SimuladorBalanca::Familia::ComandoW, 16, QByteArrayLiteral("W"), QSerialPort::Data7,
         QSerialPort::EvenParity},
        {"S11/S14 (modelo 9)", SimuladorBalanca::Familia::S11, 9, QByteArrayLiteral("S11\r"), QSerialPort::Data7,
         QSerialPort::EvenParity},
    };
    std::printf("Uma leitura de peso pelo pseudo-terminal, mediana de %d (ms)\n", kRodadas);
    std::printf("%-24s %10s %10s %10s %8s %14s\n", "protocolo", "driver", "porta crua", "acréscimo", "razão",
                "fio a 9600 bd");
    bool dentro = true;
    for (const Caso &c : casos) {
        SimuladorBalanca sim(c.familia);
        sim.setPeso(1.234);
        QString erro;
        if (!sim.abrir(&erro)) {
            std::fprintf(stderr, "pseudo-terminal: %s\n", qPrintable(erro));
            return 1;
        }
        const qsizetype resposta = sim.resposta().size();
        const double cru = trocarSemDriver(c, sim.nomeTerminal(), resposta);
        const double driver = lerComDriver(c, sim.nomeTerminal());
        if (cru < 0 || driver < 0)
            return 1;
        // Start, data, parity and stop bits of every byte both ways.
        const int bits = 1 + (c.dados == QSerialPort::Data8 ? 8 : 7) + (c.paridade == QSerialPort::NoParity ? 0 : 1) + 1;
        const double fio = (c.pedido.size() + resposta) * bits * 1000.0 / 9600.0;
        std::printf("%-24s %10.3f %10.3f %10.3f %7.2fx %14.2f\n", c.nome, driver, cru, driver - cru, driver / cru, fio);
        dentro = dentro && driver < 2.0;
    }
    std::printf("O driver acrescenta %s de 2 ms ao tempo dos bytes no fio.\n", dentro ? "menos" : "MAIS");
    return 0;
}
