// The outbox of kitchen tickets that did not print: kept on disk with the
// reason, tried again by itself and on request, never printed twice, shared
// by two programs on one station and kept across a crash.
#include "escpos.h"
#include "pedidos_pendentes.h"
#include "reenvio_pedidos.h"
#include "ticket_cozinha.h"
#include "tst_escpos_impressora_falsa.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <thread>

namespace {

const QLocale kPtBR(QLocale::Portuguese, QLocale::Brazil);
const QDateTime kGravado(QDate(2026, 12, 12), QTime(21, 30, 5));

PedidoPendente pedido(const QString &mesa, const QString &produto, double qtde)
{
    PedidoPendente p;
    p.mesa = mesa;
    p.produto = produto;
    p.qtde = qtde;
    p.momento = kGravado;
    p.documento = ticketCozinha(PedidoCozinha{mesa, produto, qtde}, kPtBR);
    p.documento.momento = kGravado;
    return p;
}

// A short wait at every step: the printer is on this machine.
ServicoImpressao::Escritor escritorRapido()
{
    return [](const DocumentoImpresso &d, const DestinoImpressao &destino) {
        PrazosEscPos p;
        p.conexao = 1000;
        p.estado = 300;
        return imprimirComPrazos(d, destino, p);
    };
}

// The ticket's product as the printer receives it.
qsizetype vezes(const ImpressoraFalsa &impressora, const QString &produto)
{
    return impressora.recebido().count(EscPos::paraCp860(produto));
}

} // namespace

class TstPendentes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;
    QString pasta() const { return m_pasta.filePath(QStringLiteral("pendentes")); }

    // Sends p to the printer through the outbox; the result the window gets.
    ResultadoImpressao enviar(ReenvioPedidos &reenvio, const PedidoPendente &p, const ImpressoraFalsa &impressora)
    {
        std::optional<ResultadoImpressao> r;
        reenvio.enviar(p, DestinoImpressao::deNome(impressora.nome()), this, [&r](const ResultadoImpressao &x) { r = x; });
        if (!QTest::qWaitFor([&] { return r.has_value(); }, 5000))
            return {};
        return *r;
    }

private Q_SLOTS:
    void cleanup() { QDir(pasta()).removeRecursively(); }

    void pausa_data()
    {
        QTest::addColumn<int>("tentativas");
        QTest::addColumn<int>("segundos");
        QTest::newRow("primeira falha") << 0 << 5;
        QTest::newRow("segunda") << 1 << 10;
        QTest::newRow("terceira") << 2 << 20;
        QTest::newRow("quarta") << 3 << 40;
        QTest::newRow("quinta") << 4 << 60;
        QTest::newRow("muitas") << 50 << 60;
    }
    void pausa()
    {
        QFETCH(int, tentativas);
        QFETCH(int, segundos);
        QCOMPARE(ReenvioPedidos::pausaSegundos(tentativas), segundos);
    }

    // What is kept prints again exactly as it was made.
    void guardadoComoFoiFeito()
    {
        PedidoPendente p = pedido(QStringLiteral("007"), QStringLiteral("Moqueca de camarão"), 2.5);
        p.id = QStringLiteral("abc");
        p.impressora = QStringLiteral("escpos://10.0.0.9:9100");
        p.motivo = QStringLiteral("sem papel.");
        p.tentativas = 3;
        p.proximaTentativa = QDateTime(QDate(2026, 12, 12), QTime(21, 31), Qt::UTC);
        const std::optional<PedidoPendente> lido = PedidosPendentes::deJson(PedidosPendentes::paraJson(p));
        QVERIFY(lido);
        QCOMPARE(lido->mesa, p.mesa);
        QCOMPARE(lido->produto, p.produto);
        QCOMPARE(lido->qtde, p.qtde);
        QCOMPARE(lido->momento, p.momento);
        QCOMPARE(lido->impressora, p.impressora);
        QCOMPARE(lido->motivo, p.motivo);
        QCOMPARE(lido->tentativas, 3);
        QCOMPARE(lido->proximaTentativa, p.proximaTentativa);
        QCOMPARE(EscPos::documento(lido->documento), EscPos::documento(p.documento));
        QVERIFY(!PedidosPendentes::deJson("{meio arquivo"));
    }

    // A ticket the printer refused waits with its reason; it is sent again
    // only when its time comes, and then exactly once.
    void falhaEDepoisImprime_data()
    {
        QTest::addColumn<bool>("desligada");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("desligada") << true << int(ImpressoraFalsa::Estado::Pronta) << QStringLiteral("recusada");
        QTest::newRow("sem papel") << false << int(ImpressoraFalsa::Estado::SemPapel) << QStringLiteral("sem papel");
        QTest::newRow("tampa aberta") << false << int(ImpressoraFalsa::Estado::TampaAberta) << QStringLiteral("tampa aberta");
        QTest::newRow("muda") << false << int(ImpressoraFalsa::Estado::Muda) << QStringLiteral("não respondeu");
    }
    void falhaEDepoisImprime()
    {
        QFETCH(bool, desligada);
        QFETCH(int, estado);
        QFETCH(QString, motivo);
        ImpressoraFalsa impressora;
        impressora.definirEstado(ImpressoraFalsa::Estado(estado));
        if (desligada)
            impressora.desligar();
        PedidosPendentes pendentes(pasta());
        ServicoImpressao servico(QString(), escritorRapido());
        ReenvioPedidos reenvio(pendentes, servico);
        QSignalSpy mudou(&reenvio, &ReenvioPedidos::mudou);

        const QDateTime antes = QDateTime::currentDateTimeUtc();
        const ResultadoImpressao r = enviar(reenvio, pedido(QStringLiteral("012"), QStringLiteral("Caipirinha de limão"), 2), impressora);
        QCOMPARE(r.estado, ResultadoImpressao::Estado::Falhou);

        QList<PedidoPendente> lista = pendentes.listar();
        QCOMPARE(lista.size(), 1);
        const PedidoPendente &p = lista.first();
        QCOMPARE(p.mesa, QStringLiteral("012"));
        QCOMPARE(p.produto, QStringLiteral("Caipirinha de limão"));
        QCOMPARE(p.qtde, 2.0);
        QCOMPARE(p.momento, kGravado);
        QCOMPARE(p.impressora, impressora.nome());
        QVERIFY2(p.motivo.contains(motivo), qPrintable(p.motivo));
        // The printer has its own column: the reason alone.
        QVERIFY2(!p.motivo.contains(p.descricaoImpressora), qPrintable(p.motivo));
        QCOMPARE(p.descricaoImpressora, DestinoImpressao::deNome(impressora.nome()).descricao());
        QCOMPARE(p.tentativas, 1);
        QVERIFY(p.proximaTentativa >= antes.addSecs(5));
        QVERIFY(p.proximaTentativa <= QDateTime::currentDateTimeUtc().addSecs(5));
        QCOMPARE(reenvio.quantidade(), 1);
        QCOMPARE(mudou.last().at(0).toInt(), 1);

        impressora.definirEstado(ImpressoraFalsa::Estado::Pronta);
        QVERIFY(impressora.ligar());
        // Not yet its time.
        reenvio.tentarVencidos(p.proximaTentativa.addMSecs(-1));
        QTest::qWait(100);
        QCOMPARE(vezes(impressora, p.produto), 0);
        QCOMPARE(pendentes.listar().size(), 1);

        QSignalSpy impresso(&reenvio, &ReenvioPedidos::impresso);
        reenvio.tentarVencidos(p.proximaTentativa);
        // Asked again while it is on its way: nothing more is sent.
        reenvio.tentarVencidos(p.proximaTentativa.addSecs(60));
        QVERIFY(!reenvio.reimprimir(p.id));
        QTRY_COMPARE(impresso.size(), 1);
        QCOMPARE(impresso.first().at(0).toString(), p.id);
        QCOMPARE(pendentes.listar().size(), 0);
        QCOMPARE(reenvio.quantidade(), 0);
        QCOMPARE(mudou.last().at(0).toInt(), 0);
        reenvio.reimprimirTodos();
        QTest::qWait(100);
        QCOMPARE(vezes(impressora, p.produto), 1);
        QCOMPARE(QDir(pasta()).entryList(QDir::Files), QStringList());
    }

    // A ticket with a note keeps it in the outbox: the reprint has it, in
    // bold, under the product. One without a note is written as before.
    void observacaoVaiComOPedido()
    {
        ImpressoraFalsa impressora;
        impressora.definirEstado(ImpressoraFalsa::Estado::SemPapel);
        PedidosPendentes pendentes(pasta());
        ServicoImpressao servico(QString(), escritorRapido());
        ReenvioPedidos reenvio(pendentes, servico);

        PedidoPendente p = pedido(QStringLiteral("012"), QStringLiteral("X-Burguer"), 1);
        p.observacao = QStringLiteral("SEM CEBOLA");
        p.documento = ticketCozinha(PedidoCozinha{p.mesa, p.produto, p.qtde, p.observacao}, kPtBR);
        QVERIFY(PedidosPendentes::paraJson(p).contains("\"observacao\""));
        QVERIFY(!PedidosPendentes::paraJson(pedido(QStringLiteral("012"), QStringLiteral("X-Burguer"), 1)).contains("observacao"));
        QCOMPARE(enviar(reenvio, p, impressora).estado, ResultadoImpressao::Estado::Falhou);

        const QList<PedidoPendente> lista = pendentes.listar();
        QCOMPARE(lista.size(), 1);
        QCOMPARE(lista.first().observacao, p.observacao);
        impressora.definirEstado(ImpressoraFalsa::Estado::Pronta);
        QSignalSpy impresso(&reenvio, &ReenvioPedidos::impresso);
        QVERIFY(reenvio.reimprimir(lista.first().id));
        QTRY_COMPARE(impresso.size(), 1);
        const QByteArray negrito = QByteArray("\x1b!\x08", 3) + EscPos::paraCp860(QStringLiteral("OBS: SEM CEBOLA"));
        QTRY_VERIFY2(impressora.recebido().contains(negrito), impressora.recebido().constData());
    }

    // Each failure pushes the next attempt further, up to a minute.
    void pausaCresce()
    {
        ImpressoraFalsa impressora;
        impressora.desligar();
        PedidosPendentes pendentes(pasta());
        ServicoImpressao servico(QString(), escritorRapido());
        ReenvioPedidos reenvio(pendentes, servico);
        QCOMPARE(enviar(reenvio, pedido(QStringLiteral("3"), QStringLiteral("Coxinha"), 1), impressora).estado,
                 ResultadoImpressao::Estado::Falhou);
        for (int falhas = 1; falhas <= 6; ++falhas) {
            const PedidoPendente p = pendentes.listar().value(0);
            QCOMPARE(p.tentativas, falhas);
            const qint64 pausa = QDateTime::currentDateTimeUtc().secsTo(p.proximaTentativa);
            QVERIFY2(qAbs(pausa - ReenvioPedidos::pausaSegundos(falhas - 1)) <= 1, qPrintable(QString::number(pausa)));
            // The waiter asks: at once, whatever the time.
            QVERIFY(reenvio.reimprimir(p.id));
            QTRY_COMPARE(pendentes.listar().value(0).tentativas, falhas + 1);
        }
    }

    void descartar()
    {
        ImpressoraFalsa impressora;
        impressora.desligar();
        PedidosPendentes pendentes(pasta());
        ServicoImpressao servico(QString(), escritorRapido());
        ReenvioPedidos reenvio(pendentes, servico);
        enviar(reenvio, pedido(QStringLiteral("4"), QStringLiteral("Pastel"), 1), impressora);
        enviar(reenvio, pedido(QStringLiteral("5"), QStringLiteral("Empada"), 1), impressora);
        const QList<PedidoPendente> lista = pendentes.listar();
        QCOMPARE(lista.size(), 2);
        // Being sent: not discarded under the sender's feet.
        QVERIFY(pendentes.reservar(lista.at(0).id));
        QVERIFY(!reenvio.descartar(lista.at(0).id));
        QVERIFY(reenvio.descartar(lista.at(1).id));
        QVERIFY(!reenvio.descartar(lista.at(1).id));
        QCOMPARE(reenvio.quantidade(), 0);
        impressora.ligar();
        reenvio.reimprimirTodos();
        QTest::qWait(100);
        QCOMPARE(vezes(impressora, QStringLiteral("Empada")), 0);
    }

    // Many senders (each with its own view of the folder) reaching for the
    // same tickets: each ticket is taken by one of them only.
    void umSoRemetente()
    {
        PedidosPendentes pendentes(pasta());
        QStringList ids;
        for (int i = 0; i < 20; ++i) {
            PedidoPendente p = pedido(QString::number(i), QStringLiteral("Item"), 1);
            QVERIFY(pendentes.guardarEnviando(p));
            pendentes.devolver(p.id, QStringLiteral("x"), {});
            ids.append(p.id);
        }
        std::atomic<int> tomados[20] = {};
        std::vector<std::thread> remetentes;
        for (int t = 0; t < 4; ++t) {
            remetentes.emplace_back([&, t] {
                PedidosPendentes meu(pasta());
                for (int i = 0; i < 20; ++i) {
                    const int k = (i + t * 5) % 20;
                    if (meu.reservar(ids.at(k)))
                        ++tomados[k];
                }
            });
        }
        for (std::thread &t : remetentes)
            t.join();
        for (int i = 0; i < 20; ++i)
            QCOMPARE(tomados[i].load(), 1);
    }

    // Looking at the outbox does not change its folder: the window watches
    // it and looks again at every change.
    void olharNaoMuda()
    {
        PedidosPendentes pendentes(pasta());
        PedidoPendente p = pedido(QStringLiteral("1"), QStringLiteral("Item"), 1);
        QVERIFY(pendentes.guardarEnviando(p));
        pendentes.devolver(p.id, QStringLiteral("x"), {});
        QFileSystemWatcher observador({pasta()});
        QSignalSpy mudou(&observador, &QFileSystemWatcher::directoryChanged);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(pendentes.listar().size(), 1);
            QCOMPARE(pendentes.quantidade(), 1);
        }
        QTest::qWait(200);
        QCOMPARE(mudou.size(), 0);
        // A real change is seen.
        QVERIFY(pendentes.descartar(p.id));
        QTRY_VERIFY(mudou.size() > 0);
    }

    // A ticket being written (under its writer's temporary name) is not
    // taken for one whose sender died.
    void arquivoSendoEscrito()
    {
        PedidosPendentes pendentes(pasta());
        const QString temporario = pasta() + QStringLiteral("/abc.json.enviando.999999.XyZ123");
        QFile f(temporario);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\"id\": \"abc\"");
        f.close();
        QCOMPARE(pendentes.quantidade(), 0);
        QVERIFY(QFile::exists(temporario));
    }

    // Another program on the station is sending a ticket: not listed, not
    // taken. Killed before its printer answered: the ticket comes back to
    // the list and prints once.
    void sobreviveAoProgramaMorto()
    {
        QProcess outro;
        outro.setProgram(QCoreApplication::applicationFilePath());
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("TST_PENDENTES_FILHO"), pasta());
        outro.setProcessEnvironment(ambiente);
        outro.start();
        QVERIFY(outro.waitForReadyRead(10000));
        QCOMPARE(outro.readLine().trimmed(), QByteArray("guardado"));

        PedidosPendentes pendentes(pasta());
        QCOMPARE(pendentes.listar().size(), 0); // its owner is alive
        ::kill(static_cast<pid_t>(outro.processId()), SIGKILL);
        QVERIFY(outro.waitForFinished(5000));

        const QList<PedidoPendente> lista = pendentes.listar();
        QCOMPARE(lista.size(), 1);
        QCOMPARE(lista.first().produto, QStringLiteral("Bobó de camarão"));

        ImpressoraFalsa impressora;
        // The dead program's printer name is kept; point the ticket here.
        PedidoPendente p = *pendentes.reservar(lista.first().id);
        p.impressora = impressora.nome();
        pendentes.concluir(p.id);
        QVERIFY(pendentes.guardarEnviando(p));
        pendentes.devolver(p.id, QStringLiteral("recusada"), {});

        ServicoImpressao servico(QString(), escritorRapido());
        ReenvioPedidos reenvio(pendentes, servico);
        reenvio.tentarVencidos(QDateTime::currentDateTimeUtc());
        QTRY_COMPARE(vezes(impressora, QStringLiteral("Bobó de camarão")), 1);
        QTRY_COMPARE(pendentes.listar().size(), 0);
    }
};

int main(int argc, char *argv[])
{
    // The other program of sobreviveAoProgramaMorto: keeps a ticket as
    // being sent and waits to be killed.
    const QString filho = qEnvironmentVariable("TST_PENDENTES_FILHO");
    if (!filho.isEmpty()) {
        QApplication app(argc, argv);
        PedidosPendentes pendentes(filho);
        PedidoPendente p = pedido(QStringLiteral("9"), QStringLiteral("Bobó de camarão"), 1);
        p.impressora = QStringLiteral("escpos://127.0.0.1:1");
        if (!pendentes.guardarEnviando(p))
            return 1;
        std::printf("guardado\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    QApplication app(argc, argv);
    TstPendentes t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_pendentes.moc"
