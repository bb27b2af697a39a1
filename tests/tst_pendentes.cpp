// The outbox of kitchen tickets that did not print: kept on disk with the
// reason, tried again by itself and on request, never printed twice, shared
// by two programs on one station and kept across a crash.
#include "escpos.h"
#include "pedidos_pendentes.h"
#include "reenvio_pedidos.h"
#include "ticket_cozinha.h"
#include "tst_escpos_impressora_falsa.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <atomic>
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

const QByteArray kReimpressao = EscPos::paraCp860(QStringLiteral("REIMPRESSÃO"));

// The connections that brought any of the ticket of produto, in order.
QList<QByteArray> copias(const ImpressoraFalsa &impressora, const QByteArray &inicioDoTicket)
{
    QList<QByteArray> r;
    for (const QByteArray &c : impressora.porConexao())
        if (c.startsWith(inicioDoTicket.left(5)))
            r.append(c);
    return r;
}

// The first attempt fails at once; every later one waits until the test
// lets the printer answer, printed or not as saiu says.
struct ImpressoraSegura : std::enable_shared_from_this<ImpressoraSegura>
{
    std::atomic<int> chamadas{0};
    QSemaphore responder;
    std::atomic<bool> saiu{false};

    ServicoImpressao::Escritor escritor()
    {
        return [imp = shared_from_this()](const DocumentoImpresso &, const DestinoImpressao &d) -> ResultadoImpressao {
            if (imp->chamadas++ == 0)
                return {ResultadoImpressao::Estado::Falhou,
                        QStringLiteral("Não foi possível imprimir na %1: sem papel.").arg(d.descricao()), {}, false};
            imp->responder.acquire();
            if (imp->saiu)
                return {ResultadoImpressao::Estado::Impresso, {}, {}, false};
            return {ResultadoImpressao::Estado::Falhou,
                    QStringLiteral("Não foi possível imprimir na %1: tampa aberta.").arg(d.descricao()), {}, false};
        };
    }
};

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

    // The outbox cannot be written (a file where its folder should be): the
    // ticket is neither printed nor lost; it is listed from memory and goes
    // to the outbox, then to its printer, once the folder can be written.
    void pastaQueNaoGrava()
    {
        ImpressoraFalsa impressora;
        QFile bloqueio(pasta());
        QVERIFY(bloqueio.open(QIODevice::WriteOnly));
        bloqueio.close();
        PedidosPendentes pendentes(pasta());
        ServicoImpressao servico(QString(), escritorRapido());
        ReenvioPedidos reenvio(pendentes, servico);
        bool respondeu = false;
        QVERIFY(!reenvio.enviar(pedido(QStringLiteral("8"), QStringLiteral("Quibe frito"), 2),
                                DestinoImpressao::deNome(impressora.nome()), this,
                                [&respondeu](const ResultadoImpressao &) { respondeu = true; }));
        QTest::qWait(200);
        QVERIFY(!respondeu); // nothing sent, so nothing to tell as printed
        QCOMPARE(vezes(impressora, QStringLiteral("Quibe frito")), 0);
        QCOMPARE(reenvio.quantidade(), 1);
        const QList<PedidoPendente> lista = reenvio.listar();
        QCOMPARE(lista.size(), 1);
        QCOMPARE(lista.first().produto, QStringLiteral("Quibe frito"));
        QVERIFY2(lista.first().motivo.contains(QStringLiteral("não pôde ser guardado")), qPrintable(lista.first().motivo));

        reenvio.tentarVencidos(QDateTime::currentDateTimeUtc());
        QTest::qWait(100);
        QCOMPARE(vezes(impressora, QStringLiteral("Quibe frito")), 0);
        QVERIFY(QFile::remove(pasta()));
        reenvio.tentarVencidos(QDateTime::currentDateTimeUtc());
        QTRY_COMPARE(vezes(impressora, QStringLiteral("Quibe frito")), 1);
        QTRY_COMPARE(reenvio.quantidade(), 0);
        QCOMPARE(QDir(pasta()).entryList(QDir::Files), QStringList());
        // The waiter was told to tell the kitchen by word of mouth: what
        // prints now is a copy of that order.
        QVERIFY(impressora.recebido().contains(kReimpressao));
    }

    // The printer resets the connection in the middle of the ticket or
    // right after its last byte, before confirming it: not printed, tried
    // again, and the second copy says it may be one.
    void quedaDaImpressora_data()
    {
        QTest::addColumn<int>("queda");
        QTest::newRow("antes do último byte") << int(ImpressoraFalsa::Queda::AntesDoFim);
        QTest::newRow("depois do último byte") << int(ImpressoraFalsa::Queda::DepoisDoFim);
    }
    void quedaDaImpressora()
    {
        QFETCH(int, queda);
        ImpressoraFalsa impressora;
        impressora.derrubar(ImpressoraFalsa::Queda(queda));
        PedidosPendentes pendentes(pasta());
        ServicoImpressao servico(QString(), escritorRapido());
        ReenvioPedidos reenvio(pendentes, servico);
        const PedidoPendente original = pedido(QStringLiteral("21"), QStringLiteral("Escondidinho"), 1);
        const ResultadoImpressao r = enviar(reenvio, original, impressora);
        QCOMPARE(r.estado, ResultadoImpressao::Estado::Falhou);
        QVERIFY(r.talvezImpresso);
        QCOMPARE(impressora.quedasFeitas(), 1);
        QList<PedidoPendente> lista = pendentes.listar();
        QCOMPARE(lista.size(), 1);
        QVERIFY(lista.first().talvezImpresso);
        QVERIFY2(lista.first().motivo.contains(QStringLiteral("pode ter saído pela metade")), qPrintable(lista.first().motivo));

        QSignalSpy impresso(&reenvio, &ReenvioPedidos::impresso);
        reenvio.tentarVencidos(lista.first().proximaTentativa);
        QTRY_COMPARE(impresso.size(), 1);
        QCOMPARE(pendentes.listar().size(), 0);
        const QByteArray bytes = EscPos::documento(original.documento);
        const QList<QByteArray> c = copias(impressora, bytes);
        QCOMPARE(c.size(), 2);
        QVERIFY(!c.at(0).contains(kReimpressao));
        if (queda == int(ImpressoraFalsa::Queda::DepoisDoFim))
            QCOMPARE(c.at(0), bytes); // the whole ticket was there
        else
            QVERIFY(c.at(0).size() < bytes.size());
        QCOMPARE(c.at(1), EscPos::documento(comReimpressao(original.documento)));
    }

    // A failure before any byte of the ticket (no paper) and a reprint by
    // the waiter: only the reprint is marked.
    void marcaSoQuandoPodeSerCopia()
    {
        ImpressoraFalsa impressora;
        impressora.definirEstado(ImpressoraFalsa::Estado::SemPapel);
        PedidosPendentes pendentes(pasta());
        ServicoImpressao servico(QString(), escritorRapido());
        ReenvioPedidos reenvio(pendentes, servico);
        enviar(reenvio, pedido(QStringLiteral("2"), QStringLiteral("Pudim"), 1), impressora);
        enviar(reenvio, pedido(QStringLiteral("3"), QStringLiteral("Quindim"), 1), impressora);
        QList<PedidoPendente> lista = pendentes.listar();
        QCOMPARE(lista.size(), 2);
        QVERIFY(!lista.at(0).talvezImpresso);
        impressora.definirEstado(ImpressoraFalsa::Estado::Pronta);
        QSignalSpy impresso(&reenvio, &ReenvioPedidos::impresso);
        reenvio.tentarVencidos(QDateTime::currentDateTimeUtc().addSecs(60));
        QTRY_COMPARE(impresso.size(), 2);
        QVERIFY(!impressora.recebido().contains(kReimpressao));

        enviar(reenvio, pedido(QStringLiteral("4"), QStringLiteral("Cocada"), 1), impressora);
        impressora.definirEstado(ImpressoraFalsa::Estado::TampaAberta);
        enviar(reenvio, pedido(QStringLiteral("5"), QStringLiteral("Canjica"), 1), impressora);
        impressora.definirEstado(ImpressoraFalsa::Estado::Pronta);
        impressora.limpar();
        QVERIFY(reenvio.reimprimir(pendentes.listar().value(0).id));
        QTRY_COMPARE(impresso.size(), 3);
        QVERIFY(impressora.recebido().contains(kReimpressao));
        QCOMPARE(vezes(impressora, QStringLiteral("Canjica")), 1);
    }

    // A claim made before a power cut: by a process id now taken by a
    // running process (an older version's claim), or by a run whose lock
    // file is still there but held by nobody. Both come back, marked.
    void reivindicacaoDeAntesDaQueda_data()
    {
        QTest::addColumn<QString>("remetente");
        QTest::addColumn<bool>("arquivoDeTrava");
        QTest::newRow("número de processo vivo") << QString::number(QCoreApplication::applicationPid()) << false;
        QTest::newRow("execução sem trava") << QUuid::createUuid().toString(QUuid::WithoutBraces) << true;
    }
    void reivindicacaoDeAntesDaQueda()
    {
        QFETCH(QString, remetente);
        QFETCH(bool, arquivoDeTrava);
        QVERIFY(QDir().mkpath(pasta()));
        PedidoPendente p = pedido(QStringLiteral("15"), QStringLiteral("Tapioca"), 1);
        p.id = QStringLiteral("antes-da-queda");
        QFile f(pasta() + QStringLiteral("/antes-da-queda.json.enviando.") + remetente);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(PedidosPendentes::paraJson(p));
        f.close();
        const QString trava = pasta() + QStringLiteral(".instancias/") + remetente;
        if (arquivoDeTrava) {
            QVERIFY(QDir().mkpath(pasta() + QStringLiteral(".instancias")));
            QFile t(trava);
            QVERIFY(t.open(QIODevice::WriteOnly));
        }
        PedidosPendentes pendentes(pasta());
        const QList<PedidoPendente> lista = pendentes.listar();
        QCOMPARE(lista.size(), 1);
        QCOMPARE(lista.first().produto, QStringLiteral("Tapioca"));
        QVERIFY(lista.first().talvezImpresso);
        QVERIFY(!QFile::exists(trava));
        QVERIFY(pendentes.reservar(p.id));
    }

    // The printed ticket's file cannot be removed (its folder away for a
    // moment): it stays claimed by this running program, hidden, and goes
    // at a later look, instead of staying for a later start to print again.
    void remocaoQueFalhaETentadaDeNovo()
    {
        PedidosPendentes pendentes(pasta());
        PedidoPendente p = pedido(QStringLiteral("16"), QStringLiteral("Acarajé"), 1);
        QVERIFY(pendentes.guardarEnviando(p));
        const QString fora = m_pasta.filePath(QStringLiteral("fora"));
        QVERIFY(QDir().rename(pasta(), fora));
        {
            QFile bloqueio(pasta());
            QVERIFY(bloqueio.open(QIODevice::WriteOnly));
        }
        pendentes.concluir(p.id); // the printer took it
        QCOMPARE(pendentes.listar().size(), 0);
        QVERIFY(QFile::remove(pasta()));
        QVERIFY(QDir().rename(fora, pasta()));
        QCOMPARE(QDir(pasta()).entryList(QDir::Files).size(), 1);
        QCOMPARE(pendentes.listar().size(), 0);
        QCOMPARE(QDir(pasta()).entryList(QDir::Files), QStringList());
    }

    // The same for a ticket not printed: it stays claimed until it can be
    // put back, with its "maybe printed" mark.
    void devolucaoQueFalhaETentadaDeNovo()
    {
        PedidosPendentes pendentes(pasta());
        PedidoPendente p = pedido(QStringLiteral("17"), QStringLiteral("Vatapá"), 1);
        QVERIFY(pendentes.guardarEnviando(p));
        const QString fora = m_pasta.filePath(QStringLiteral("fora"));
        QVERIFY(QDir().rename(pasta(), fora));
        {
            QFile bloqueio(pasta());
            QVERIFY(bloqueio.open(QIODevice::WriteOnly));
        }
        pendentes.devolver(p.id, QStringLiteral("queda"), {}, true);
        QCOMPARE(pendentes.listar().size(), 0);
        QVERIFY(QFile::remove(pasta()));
        QVERIFY(QDir().rename(fora, pasta()));
        const QList<PedidoPendente> lista = pendentes.listar();
        QCOMPARE(lista.size(), 1);
        QVERIFY(lista.first().talvezImpresso);
        QCOMPARE(lista.first().motivo, QStringLiteral("queda"));
    }

    // Every file made, renamed or removed in the outbox is followed by a
    // sync of its folder (seen from the system calls of a child program).
    void pastaSincronizada()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            QSKIP("strace não está instalado");
        const QString registro = m_pasta.filePath(QStringLiteral("strace.txt"));
        QProcess filho;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("TST_PENDENTES_CICLO"), pasta());
        // LeakSanitizer cannot run under a tracer (sanitizer run only).
        ambiente.insert(QStringLiteral("ASAN_OPTIONS"), ambiente.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        filho.setProcessEnvironment(ambiente);
        filho.start(QStringLiteral("strace"), {QStringLiteral("-f"), QStringLiteral("-e"),
                                               QStringLiteral("trace=openat,fsync,rename,renameat,renameat2,unlink,unlinkat,link,linkat,close"),
                                               QStringLiteral("-o"), registro, QCoreApplication::applicationFilePath()});
        QVERIFY(filho.waitForFinished(30000));
        QCOMPARE(filho.exitCode(), 0);
        QFile f(registro);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Each change in the folder (a rename into it, a removal) must be
        // followed by an fsync of a descriptor opened on the folder itself.
        const QByteArray nomePasta = QFile::encodeName(pasta());
        QSet<QByteArray> descritoresDaPasta;
        int mudancas = 0;
        int semSync = 0;
        bool esperandoSync = false;
        const QRegularExpression abre(QStringLiteral("openat\\(AT_FDCWD, \"([^\"]*)\", [^)]*O_DIRECTORY[^)]*\\)\\s+= (\\d+)"));
        const QRegularExpression sync(QStringLiteral("fsync\\((\\d+)\\)\\s+= 0"));
        const QRegularExpression fecha(QStringLiteral("close\\((\\d+)\\)\\s+= 0"));
        // The temporary name a file is written under before its rename.
        const QRegularExpression temporario(QStringLiteral("\\.[A-Za-z0-9]{6}\"[^\"]*$"));
        for (const QByteArray &linha : f.readAll().split('\n')) {
            const QString l = QString::fromLocal8Bit(linha);
            if ((l.contains(QLatin1String("rename")) || l.contains(QLatin1String("link"))) && l.contains(QString::fromLocal8Bit(nomePasta) + QLatin1Char('/'))
                && l.contains(QLatin1String(") = 0")) && !temporario.match(l).hasMatch()) {
                if (esperandoSync)
                    ++semSync;
                esperandoSync = true;
                ++mudancas;
            }
            if (const QRegularExpressionMatch m = abre.match(l); m.hasMatch() && QFile::encodeName(m.captured(1)) == nomePasta)
                descritoresDaPasta.insert(m.captured(2).toLatin1());
            if (const QRegularExpressionMatch m = sync.match(l); m.hasMatch() && descritoresDaPasta.contains(m.captured(1).toLatin1()))
                esperandoSync = false;
            if (const QRegularExpressionMatch m = fecha.match(l); m.hasMatch())
                descritoresDaPasta.remove(m.captured(1).toLatin1());
        }
        QVERIFY(mudancas >= 4); // made, claimed, put back, claimed, removed
        QCOMPARE(semSync, 0);
        QVERIFY(!esperandoSync);
    }

    // A retry taken by the printer that answers only after the service's
    // answer time: it stays in the count until the printer answers, and
    // then follows the printer's own result.
    void reenvioSemRespostaContinuaContado_data()
    {
        QTest::addColumn<bool>("saiu");
        QTest::addColumn<int>("quantidadeNoFim");
        QTest::addColumn<int>("impressosNoFim");
        QTest::newRow("saiu depois do prazo") << true << 0 << 1;
        QTest::newRow("falhou depois do prazo") << false << 1 << 0;
    }
    void reenvioSemRespostaContinuaContado()
    {
        QFETCH(bool, saiu);
        QFETCH(int, quantidadeNoFim);
        QFETCH(int, impressosNoFim);
        const auto imp = std::make_shared<ImpressoraSegura>();
        const ServicoImpressao::Escritor escritor = imp->escritor();
        const DestinoImpressao destino = DestinoImpressao::deNome(QStringLiteral("escpos://127.0.0.1:9"));
        PedidosPendentes pendentes(pasta());
        ServicoImpressao servico(QString(), escritor);
        servico.definirPrazoResposta(50);
        // A failed check must not leave the printer holding the service's end.
        const auto soltar = qScopeGuard([imp] { imp->responder.release(8); });
        ReenvioPedidos reenvio(pendentes, servico);
        QSignalSpy impresso(&reenvio, &ReenvioPedidos::impresso);

        std::optional<ResultadoImpressao> primeiro;
        reenvio.enviar(pedido(QStringLiteral("30"), QStringLiteral("Vatapá"), 1), destino, this,
                       [&primeiro](const ResultadoImpressao &r) { primeiro = r; });
        QTRY_VERIFY(primeiro.has_value());
        QCOMPARE(primeiro->estado, ResultadoImpressao::Estado::Falhou);
        QCOMPARE(reenvio.quantidade(), 1);

        reenvio.tentarVencidos(QDateTime::currentDateTimeUtc().addSecs(60));
        QCOMPARE(reenvio.quantidade(), 1);
        // A job queued behind the retry, with the same answer time: once it
        // is told there was no answer, so was the retry.
        std::optional<ResultadoImpressao> depois;
        servico.imprimir(pedido(QStringLiteral("31"), QStringLiteral("Acarajé"), 1).documento, destino, this,
                         [&depois](const ResultadoImpressao &r) { depois = r; });
        QTRY_VERIFY(depois.has_value());
        QCOMPARE(depois->estado, ResultadoImpressao::Estado::SemResposta);
        QCOMPARE(reenvio.quantidade(), 1);
        QCOMPARE(impresso.size(), 0);

        imp->saiu = saiu;
        imp->responder.release(2);
        QTRY_COMPARE(imp->chamadas.load(), 3);
        QTRY_COMPARE(pendentes.listar().size(), quantidadeNoFim);
        QTRY_COMPARE(impresso.size(), impressosNoFim);
        QTRY_COMPARE(reenvio.quantidade(), quantidadeNoFim);
        if (!saiu)
            QVERIFY2(pendentes.listar().first().motivo.contains(QStringLiteral("tampa aberta")),
                     qPrintable(pendentes.listar().first().motivo));
    }

    // The answer of a failed retry reaches the outbox after the waiter
    // asked for the ticket again: the new attempt, still at the printer,
    // keeps the ticket counted.
    void respostaAtrasadaNaoTiraONovoEnvio()
    {
        const auto imp = std::make_shared<ImpressoraSegura>();
        const DestinoImpressao destino = DestinoImpressao::deNome(QStringLiteral("escpos://127.0.0.1:9"));
        PedidosPendentes pendentes(pasta());
        ServicoImpressao servico(QString(), imp->escritor());
        const auto soltar = qScopeGuard([imp] { imp->responder.release(8); });
        ReenvioPedidos reenvio(pendentes, servico);
        std::optional<ResultadoImpressao> primeiro;
        reenvio.enviar(pedido(QStringLiteral("32"), QStringLiteral("Tacacá"), 1), destino, this,
                       [&primeiro](const ResultadoImpressao &r) { primeiro = r; });
        QTRY_VERIFY(primeiro.has_value());
        const QString id = pendentes.listar().value(0).id;
        QVERIFY(!id.isEmpty());

        QVERIFY(reenvio.reimprimir(id));
        QCOMPARE(reenvio.quantidade(), 1);
        // The printer refuses it; no event runs until the ticket is back
        // on disk, so its answer is still on the way here.
        imp->responder.release();
        QDeadlineTimer limite(10000);
        while (pendentes.listar().isEmpty() && !limite.hasExpired())
            std::this_thread::yield();
        QCOMPARE(pendentes.listar().size(), 1);
        QVERIFY(reenvio.reimprimir(id));
        QCOMPARE(reenvio.quantidade(), 1);
        // The worker posts an answer before it takes its next job: once the
        // new attempt is at the printer, the old answer is here to be run.
        while (imp->chamadas < 3 && !limite.hasExpired())
            std::this_thread::yield();
        QCOMPARE(imp->chamadas.load(), 3);
        QCoreApplication::processEvents();
        QCOMPARE(reenvio.quantidade(), 1);

        imp->saiu = true;
        imp->responder.release();
        QTRY_COMPARE(reenvio.quantidade(), 0);
        QCOMPARE(pendentes.listar().size(), 0);
    }

    // Another program on the station is sending a ticket: not listed, not
    // taken. Killed before its printer answered: the ticket comes back to
    // the list and prints once, marked as a copy only when its first bytes
    // may have gone out (killed after it started sending, not while the
    // store still had the item).
    void sobreviveAoProgramaMorto_data()
    {
        QTest::addColumn<bool>("comecou");
        QTest::newRow("antes do primeiro byte") << false;
        QTest::newRow("enviando") << true;
    }
    void sobreviveAoProgramaMorto()
    {
        QFETCH(bool, comecou);
        QProcess outro;
        outro.setProgram(QCoreApplication::applicationFilePath());
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("TST_PENDENTES_FILHO"), pasta());
        if (comecou)
            ambiente.insert(QStringLiteral("TST_PENDENTES_COMECOU"), QStringLiteral("1"));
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
        QCOMPARE(lista.first().talvezImpresso, comecou);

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
        QCOMPARE(impressora.recebido().contains(kReimpressao), comecou);
        QTRY_COMPARE(pendentes.listar().size(), 0);
    }
};

int main(int argc, char *argv[])
{
    // The program of pastaSincronizada: one ticket through every change of
    // the outbox (kept, back in the list, taken, sent).
    const QString ciclo = qEnvironmentVariable("TST_PENDENTES_CICLO");
    if (!ciclo.isEmpty()) {
        QApplication app(argc, argv);
        PedidosPendentes pendentes(ciclo);
        PedidoPendente p = pedido(QStringLiteral("9"), QStringLiteral("Caruru"), 1);
        if (!pendentes.guardarEnviando(p))
            return 1;
        pendentes.devolver(p.id, QStringLiteral("x"), {});
        if (!pendentes.reservar(p.id))
            return 2;
        pendentes.concluir(p.id);
        return pendentes.listar().isEmpty() ? 0 : 3;
    }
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
        if (qEnvironmentVariableIsSet("TST_PENDENTES_COMECOU"))
            pendentes.comecar(p.id);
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
