// Chaos on the road of a kitchen ticket: a station program records items
// through the outbox to a fake network printer while, at random moments,
// it is killed with SIGKILL, the printer resets connections before and
// after a ticket's last byte, the store drops right after a commit, and the
// outbox folder is taken away for a moment. At the end every recorded
// item's ticket has reached the printer, every copy after the first says
// "REIMPRESSÃO", and nothing the station called printed was not.
// TST_CAOS_SEMENTE=N repeats a run.
#include "apoio/bancos_teste.h"
#include "apoio/loja_que_cai.h"
#include "endereco_banco.h"
#include "escpos.h"
#include "gravacao_consumo.h"
#include "modulo.h"
#include "pedidos_pendentes.h"
#include "reenvio_pedidos.h"
#include "tst_escpos_impressora_falsa.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <fcntl.h>

namespace {

const QByteArray kReimpressao = EscPos::paraCp860(QStringLiteral("REIMPRESSÃO"));
const QByteArray kCorte("\x1dV\x42\x00", 4);

QString nomeDoItem(int n) { return QStringLiteral("ITEM %1").arg(n, 6, 10, QLatin1Char('0')); }

void dizer(const char *o_que, const QString &item)
{
    std::printf("%s %s\n", o_que, qUtf8Printable(item));
    std::fflush(stdout);
}

// The station: records an item every 40 ms (numbered from primeiro) as
// "Gravar" does, and says what the waiter would be told. Draining, it
// records nothing and sends what waits until the outbox is empty.
int estacao()
{
    const QString pasta = qEnvironmentVariable("TST_CAOS_PASTA");
    const bool drenar = qEnvironmentVariableIsSet("TST_CAOS_DRENAR");
    int proximo = qEnvironmentVariableIntValue("TST_CAOS_PRIMEIRO");
    OpcoesBanco opcoes;
    opcoes.pdv = configDeEndereco(QStringLiteral("sqlite:") + qEnvironmentVariable("TST_CAOS_PDV"));
    opcoes.loja = configDeEndereco(QStringLiteral("sqlite:") + qEnvironmentVariable("TST_CAOS_LOJA"));
    TfrmModulo modulo(opcoes, LojaQueCai::abrir);
    modulo.DataModuleCreate();
    ServicoImpressao servico(QString(), [](const DocumentoImpresso &d, const DestinoImpressao &destino) {
        PrazosEscPos p;
        p.conexao = 1000;
        p.estado = 500;
        return imprimirComPrazos(d, destino, p);
    });
    PedidosPendentes pendentes(pasta);
    ReenvioPedidos reenvio(pendentes, servico);
    GravacaoConsumo gravacao(modulo, servico, Relogio());
    QRandomGenerator sorte(static_cast<quint32>(proximo));
    QTimer relogio;
    if (drenar) {
        QObject::connect(&relogio, &QTimer::timeout, [&] {
            reenvio.tentarVencidos(QDateTime::currentDateTimeUtc().addSecs(3600));
            if (reenvio.quantidade() == 0 && reenvio.listar().isEmpty() && pendentes.listar().isEmpty())
                QCoreApplication::exit(0);
        });
        relogio.start(100);
        return QCoreApplication::exec();
    }
    reenvio.iniciar(200);
    bool gravando = false;
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        // One item at a time, as a waiter's "Gravar": the store is waited
        // for in an event loop where this timer goes on ticking.
        if (gravando)
            return;
        gravando = true;
        const auto livre = qScopeGuard([&] { gravando = false; });
        // Retries that are due go at once (the pauses are for real kitchens).
        reenvio.tentarVencidos(QDateTime::currentDateTimeUtc().addSecs(3600));
        const QString item = nomeDoItem(proximo++);
        // The store drops right after one commit in four.
        LojaQueCai::armar(sorte.bounded(4) == 0);
        ItemNovo novo;
        novo.codMesa = 7;
        novo.codProduto = QStringLiteral("000001");
        novo.qtde = 1;
        novo.unitario = 5;
        novo.total = 5;
        novo.produto = item;
        try {
            const bool guardado = gravacao.gravarComTicket(QStringLiteral("007"), novo, reenvio, &relogio, [item](const ResultadoImpressao &r) {
                dizer(r.ok() ? "impresso" : "falhou", item);
            }).guardado;
            dizer("gravado", item);
            if (!guardado)
                dizer("naoguardado", item);
        } catch (const std::exception &e) {
            // Not stored (the store refused it): nothing to print.
            std::printf("erro %s: %s\n", qUtf8Printable(item), e.what());
            std::fflush(stdout);
        }
    });
    relogio.start(40);
    return QCoreApplication::exec();
}

} // namespace

class TstCaos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void caos()
    {
        quint32 semente = QRandomGenerator::global()->generate();
        if (qEnvironmentVariableIsSet("TST_CAOS_SEMENTE"))
            semente = static_cast<quint32>(qEnvironmentVariableIntValue("TST_CAOS_SEMENTE"));
        qInfo("semente %u (TST_CAOS_SEMENTE)", semente);
        QRandomGenerator sorte(semente);

        QString motivo;
        auto pdv = BancoTeste::criar(Motor::SQLite, BaseEsquema::Pdv, &motivo);
        auto loja = BancoTeste::criar(Motor::SQLite, BaseEsquema::Loja, &motivo);
        QVERIFY2(pdv && loja, qPrintable(motivo));
        // The station records on an open table (items for a closed one are refused).
        loja->exec(QStringLiteral("insert into r000001 (codigo, data, hora, cod_funcionario) values (7, '2026-12-12', '20:00:00', '000001')"));
        ImpressoraFalsa impressora;
        pdv->exec(QStringLiteral("insert into parametros (QT_MESA, HABILITA_IMP_COZ, IMPRESSORA_COZINHA_PORTA) values (40, 0, ?)"),
                  {impressora.nome()});
        pdv->exec(QStringLiteral("insert into estoque (codigo, IMP_ALVO) values ('000001', '1')"));
        QTemporaryDir dir;
        const QString pasta = dir.filePath(QStringLiteral("pedidos"));

        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("TST_CAOS_PASTA"), pasta);
        ambiente.insert(QStringLiteral("TST_CAOS_PDV"), pdv->database());
        ambiente.insert(QStringLiteral("TST_CAOS_LOJA"), loja->database());
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

        QSet<QString> naoGuardados;
        QStringList ditoImpressoSemCopia;
        int mortes = 0, bloqueios = 0, quedas = 0, erros = 0;
        const auto copiasCompletas = [&impressora](const QString &item) {
            const QByteArray nome = EscPos::paraCp860(item);
            int n = 0;
            for (const QByteArray &c : impressora.porConexao())
                n += c.contains(nome) && c.contains(kCorte);
            return n;
        };
        const auto lerLinhas = [&](QProcess &p) {
            while (p.canReadLine()) {
                const QStringList partes = QString::fromUtf8(p.readLine().trimmed()).split(QLatin1Char(' '));
                const QString item = partes.mid(1).join(QLatin1Char(' '));
                if (partes.value(0) == QLatin1String("erro") && erros++ < 3)
                    qInfo("%s", qUtf8Printable(partes.join(QLatin1Char(' '))));
                if (partes.value(0) == QLatin1String("naoguardado"))
                    naoGuardados.insert(item);
                // The station heard the printer confirm it: it is there now.
                if (partes.value(0) == QLatin1String("impresso") && copiasCompletas(item) == 0)
                    ditoImpressoSemCopia.append(item);
            }
        };
        const auto iniciar = [&](QProcess &p, int primeiro, bool drenar) {
            QProcessEnvironment a = ambiente;
            a.insert(QStringLiteral("TST_CAOS_PRIMEIRO"), QString::number(primeiro));
            if (drenar)
                a.insert(QStringLiteral("TST_CAOS_DRENAR"), QStringLiteral("1"));
            p.setProcessEnvironment(a);
            p.setProgram(QCoreApplication::applicationFilePath());
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start();
            return p.waitForStarted(5000);
        };
        // The outbox folder swapped with a plain file (one atomic exchange
        // each way): nothing can be written there meanwhile.
        const QString bloqueio = dir.filePath(QStringLiteral("bloqueio"));
        const auto trocar = [&] {
            return ::renameat2(AT_FDCWD, QFile::encodeName(pasta).constData(), AT_FDCWD,
                               QFile::encodeName(bloqueio).constData(), RENAME_EXCHANGE) == 0;
        };
        {
            QFile f(bloqueio);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir().mkpath(pasta));

        QElapsedTimer duracao;
        duracao.start();
        // At least two kills whatever the draws (a slow machine makes fewer).
        const auto acabou = [&] { return duracao.elapsed() >= 15000 && mortes >= 2; };
        for (int rodada = 1; !acabou(); ++rodada) {
            QProcess estacao;
            QVERIFY(iniciar(estacao, rodada * 1000, false));
            bool viva = true;
            while (viva) {
                const int espera = 150 + sorte.bounded(600);
                QElapsedTimer t;
                t.start();
                while (t.elapsed() < espera) {
                    estacao.waitForReadyRead(20);
                    lerLinhas(estacao);
                }
                switch (sorte.bounded(5)) {
                case 0:
                    ::kill(static_cast<pid_t>(estacao.processId()), SIGKILL);
                    QVERIFY(estacao.waitForFinished(5000));
                    lerLinhas(estacao);
                    ++mortes;
                    viva = false;
                    break;
                case 1:
                    impressora.derrubar(ImpressoraFalsa::Queda::AntesDoFim);
                    ++quedas;
                    break;
                case 2:
                    impressora.derrubar(ImpressoraFalsa::Queda::DepoisDoFim);
                    ++quedas;
                    break;
                default:
                    if (!trocar())
                        break;
                    QElapsedTimer b;
                    b.start();
                    while (b.elapsed() < 250) {
                        estacao.waitForReadyRead(20);
                        lerLinhas(estacao);
                    }
                    QVERIFY(trocar());
                    ++bloqueios;
                    break;
                }
                if (acabou() && viva) {
                    // Time is up: the station says what its last item became
                    // (a folder block may have just ended), then it goes.
                    QElapsedTimer fim;
                    fim.start();
                    while (fim.elapsed() < 200) {
                        estacao.waitForReadyRead(20);
                        lerLinhas(estacao);
                    }
                    ::kill(static_cast<pid_t>(estacao.processId()), SIGKILL);
                    QVERIFY(estacao.waitForFinished(5000));
                    lerLinhas(estacao);
                    viva = false;
                }
            }
        }
        // Calm again: a last start sends whatever waits.
        impressora.derrubar(ImpressoraFalsa::Queda::AntesDoFim, 0);
        QProcess ultima;
        QVERIFY(iniciar(ultima, 0, true));
        QVERIFY2(ultima.waitForFinished(60000), "a estação não esvaziou os pedidos não impressos em 60 s");
        QCOMPARE(ultima.exitCode(), 0);

        QSqlQuery q(loja->conexao().banco());
        QVERIFY(q.exec(QStringLiteral("select produto from r000002 order by codigo")));
        QStringList gravados;
        while (q.next())
            gravados.append(q.value(0).toString());
        qInfo("%lld itens gravados; %d mortes, %d quedas da impressora, %d bloqueios da pasta; %lld pedidos não guardados",
              qlonglong(gravados.size()), mortes, quedas, bloqueios, qlonglong(naoGuardados.size()));
        QVERIFY(gravados.size() >= 20);
        QVERIFY(mortes >= 2);

        const QList<QByteArray> conexoes = impressora.porConexao();
        QStringList perdidos, copiasSemMarca;
        int soNaMemoria = 0;
        for (const QString &item : std::as_const(gravados)) {
            const QByteArray nome = EscPos::paraCp860(item);
            int vistas = 0, completas = 0;
            for (const QByteArray &c : conexoes) {
                if (!c.contains(nome))
                    continue;
                completas += c.contains(kCorte);
                if (vistas++ > 0 && !c.contains(kReimpressao))
                    copiasSemMarca.append(item);
            }
            // A ticket the waiter was told could not be kept (to tell the
            // kitchen by hand) was lost only with its station's memory.
            if (completas == 0 && !naoGuardados.contains(item))
                perdidos.append(item);
            soNaMemoria += completas == 0 && naoGuardados.contains(item);
        }
        qInfo("%d pedidos ditos não guardados morreram com a estação antes de a pasta voltar", soNaMemoria);
        QVERIFY2(perdidos.isEmpty(), qPrintable(QStringLiteral("sem pedido na impressora: ") + perdidos.join(QLatin1String(", "))));
        QVERIFY2(copiasSemMarca.isEmpty(), qPrintable(QStringLiteral("cópia sem REIMPRESSÃO: ") + copiasSemMarca.join(QLatin1String(", "))));
        QVERIFY2(ditoImpressoSemCopia.isEmpty(),
                 qPrintable(QStringLiteral("dito impresso sem estar na impressora: ") + ditoImpressoSemCopia.join(QLatin1String(", "))));
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("TST_CAOS_PASTA")) {
        QApplication app(argc, argv);
        return estacao();
    }
    QApplication app(argc, argv);
    TstCaos t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_caos.moc"
