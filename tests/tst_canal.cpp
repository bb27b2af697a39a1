// The store's channel and the one worker-thread class, with no window at
// all: a call waits the way it is told, a call that never answers fails at
// its limit and its worker is left behind (one at a time, logged), and the
// probe brings the channel back once the store answers again.
#include "canal_banco.h"
#include "olhar.h"
#include "thread_trabalho.h"

#include <QSignalSpy>
#include <QThread>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// Holds a worker until the test lets it go, as a driver call on a silent
// network does.
class Trinco
{
public:
    void esperar()
    {
        std::unique_lock trava(m_mutex);
        m_sinal.wait(trava, [this] { return m_solto; });
    }
    void soltar()
    {
        const std::lock_guard trava(m_mutex);
        m_solto = true;
        m_sinal.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_sinal;
    bool m_solto = false;
};

// Counts what the channel asks of its wait, and waits by blocking.
class EsperaContada : public EsperaChamada
{
public:
    bool esperar(RespostaChamada &resposta, int ms) override
    {
        ++esperas;
        return EsperaBloqueante::padrao().esperar(resposta, ms);
    }
    void chamadaFalhou() override { ++falhas; }
    int esperas = 0;
    int falhas = 0;
};

// An SQLite store whose opening can be refused, counting the attempts.
struct LojaControlada
{
    QTemporaryDir pasta;
    std::shared_ptr<std::atomic<bool>> recusar = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int>> aberturas = std::make_shared<std::atomic<int>>(0);

    AbridorConexao abridor() const
    {
        return [recusar = recusar, aberturas = aberturas](const ConfigConexao &c, const QString &nome) {
            ++*aberturas;
            if (*recusar)
                throw ErroBanco(QStringLiteral("conexão recusada"), ErroBanco::Tipo::ConexaoPerdida);
            return abrirConexaoQt(c, nome);
        };
    }
    ConfigConexao config() const
    {
        ConfigConexao c;
        c.definir(QStringLiteral("DriverID"), QStringLiteral("SQLITE"));
        c.definir(QStringLiteral("Database"), pasta.filePath(QStringLiteral("loja.db")));
        return c;
    }
};

} // namespace

class TstCanal : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { TempoLimiteBanco::definir(kTimeoutBancoPadrao); }

    void threadRodaEmOrdemEParaDepoisDaFila()
    {
        auto feitos = std::make_shared<QList<int>>();
        ThreadTrabalho t(QStringLiteral("ordem"));
        for (int i = 0; i < 200; ++i)
            t.enfileirar([feitos, i] { feitos->append(i); });
        QVERIFY(t.parar(5000)); // what was queued before still runs
        QVERIFY(t.terminou());
        QCOMPARE(feitos->size(), 200);
        for (int i = 0; i < 200; ++i)
            QCOMPARE(feitos->at(i), i);
        t.enfileirar([feitos] { feitos->append(-1); }); // after the stop: ignored
        QCOMPARE(feitos->size(), 200);
    }

    // A thread that looks at its queue before sleeping: work sent one piece
    // at a time, each after the answer to the one before (as the channel
    // does), runs in order, and a stop ends the look at once. The look here
    // is far longer than the stop's time: on a quiet machine (where the look
    // is not cut short) one blind to the stop fails.
    void threadQueOlhaAFila()
    {
        auto feitos = std::make_shared<QList<int>>();
        ThreadTrabalho t(QStringLiteral("olha"), ThreadTrabalho::Prioridade::Normal, std::chrono::seconds(30));
        for (int i = 0; i < 200; ++i) {
            auto resposta = std::make_shared<RespostaChamada>();
            t.enfileirar([feitos, resposta, i] {
                feitos->append(i);
                resposta->chegar();
            });
            QVERIFY(resposta->aguardar(std::chrono::seconds(5)));
            QCOMPARE(feitos->size(), i + 1);
        }
        QVERIFY(t.parar(5000));
        QVERIFY(t.terminou());
        for (int i = 0; i < 200; ++i)
            QCOMPARE(feitos->at(i), i);
    }

    void olharPorAteProntoOuPrazo()
    {
        int olhadas = 0;
        QVERIFY(olharPor(std::chrono::seconds(30), [&] { return ++olhadas > 0; }));
        QCOMPARE(olhadas, 1);
        olhadas = 0;
        QVERIFY(!olharPor(std::chrono::microseconds(300), [&] { return ++olhadas < 0; }));
        QVERIFY(olhadas >= 1);
    }

    // An answer that never comes: the wait ends false at its limit, the
    // looking before the sleep counted in it.
    void respostaQueNaoChega()
    {
        RespostaChamada resposta;
        QVERIFY(!resposta.aguardar(std::chrono::milliseconds(20)));
        QVERIFY(!resposta.chegou());
        resposta.chegar();
        QVERIFY(resposta.aguardar(std::chrono::milliseconds(0)));
    }

    void threadPresaDeixadaNoPrazo()
    {
        auto trinco = std::make_shared<Trinco>();
        auto depois = std::make_shared<std::atomic<bool>>(false);
        auto t = std::make_unique<ThreadTrabalho>(QStringLiteral("presa"));
        t->enfileirar([trinco] { trinco->esperar(); });
        t->enfileirar([depois] { *depois = true; });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("presa: ainda ocupada após 200 ms")));
        QElapsedTimer relogio;
        relogio.start();
        QVERIFY(!t->parar(200));
        QVERIFY2(relogio.elapsed() < 2000, qPrintable(QString::number(relogio.elapsed())));
        QVERIFY(!t->terminou());
        t.reset(); // the owner goes; the thread goes on unwatched
        trinco->soltar();
        // Ends by itself, after running what was queued.
        QTRY_VERIFY(depois->load());
    }

    void esperaDaChamada_data()
    {
        QTest::addColumn<int>("caso");
        QTest::addColumn<int>("falhas");
        QTest::addColumn<bool>("disponivel");
        QTest::newRow("resposta") << 0 << 0 << true;
        QTest::newRow("erro do banco") << 1 << 1 << true;
        QTest::newRow("sem resposta no prazo") << 2 << 1 << false;
    }
    void esperaDaChamada()
    {
        QFETCH(int, caso);
        QFETCH(int, falhas);
        QFETCH(bool, disponivel);
        LojaControlada loja;
        CanalBanco canal(CanalBanco::Lado::Loja, QStringLiteral("espera"), loja.abridor());
        canal.definirConfig(loja.config());
        EsperaContada espera;
        canal.definirEspera(&espera);
        TempoLimiteBanco::definir(1);
        auto trinco = std::make_shared<Trinco>();
        const auto soltar = qScopeGuard([trinco] { trinco->soltar(); });
        if (caso == 2)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("deixada para terminar sozinha")));
        try {
            const int r = canal.executar([caso, trinco](ConexaoBanco &) {
                if (caso == 1)
                    throw ErroBanco(QStringLiteral("falha simulada"));
                if (caso == 2)
                    trinco->esperar();
                return 42;
            });
            QCOMPARE(caso, 0);
            QCOMPARE(r, 42);
        } catch (const ErroConexao &e) {
            QCOMPARE(caso, 2);
            QVERIFY(e.incerto());
        } catch (const ErroBanco &e) {
            QCOMPARE(caso, 1);
            QCOMPARE(e.texto(), QStringLiteral("falha simulada"));
        }
        QCOMPARE(espera.esperas, 1);
        QCOMPARE(espera.falhas, falhas);
        QCOMPARE(canal.disponivel(), disponivel);
        QCOMPARE(canal.temTrabalhadorPreso(), caso == 2);
    }

    // While a worker is stuck in a call, the probe starts no other: one
    // left behind at a time. Once it returns, the probe brings the channel
    // back by itself.
    void umPresoDeCadaVez()
    {
        LojaControlada loja;
        CanalBanco canal(CanalBanco::Lado::Loja, QStringLiteral("preso"), loja.abridor());
        canal.definirConfig(loja.config());
        canal.definirIntervaloSonda(20);
        TempoLimiteBanco::definir(1);
        QSignalSpy voltou(&canal, &CanalBanco::restabelecida);
        canal.executar([](ConexaoBanco &) {});
        const int antes = loja.aberturas->load();

        auto trinco = std::make_shared<Trinco>();
        const auto soltar = qScopeGuard([trinco] { trinco->soltar(); });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("deixada para terminar sozinha")));
        QVERIFY_THROWS_EXCEPTION(ErroConexao, canal.executar([trinco](ConexaoBanco &) { trinco->esperar(); }));
        QVERIFY(!canal.disponivel());
        QVERIFY(canal.temTrabalhadorPreso());
        QTest::qWait(1500); // 75 probe intervals, longer than the time limit
        QCOMPARE(loja.aberturas->load(), antes); // no probe, no other worker
        QVERIFY(voltou.isEmpty());
        QVERIFY_THROWS_EXCEPTION(ErroConexao, canal.executar([](ConexaoBanco &) {})); // at once

        trinco->soltar();
        QTRY_COMPARE_WITH_TIMEOUT(voltou.count(), 1, 5000);
        QVERIFY(!canal.temTrabalhadorPreso());
        QVERIFY(canal.disponivel());
        QCOMPARE(canal.executar([](ConexaoBanco &) { return 7; }), 7);
    }

    // A worker left behind whose call then finds its connection gone does
    // not open another: on a silent store that opening never returns
    // (Firebird's client has no time-limit of its own), and the probe,
    // waiting for the worker, would never bring the channel back.
    void deixadoNaoReabre()
    {
        QTemporaryDir pasta;
        ConfigConexao config;
        config.definir(QStringLiteral("DriverID"), QStringLiteral("SQLITE"));
        config.definir(QStringLiteral("Database"), pasta.filePath(QStringLiteral("loja.db")));
        auto deixada = std::make_shared<std::atomic<QThread *>>(nullptr);
        auto aberturasDeixada = std::make_shared<std::atomic<int>>(0);
        auto silencio = std::make_shared<Trinco>(); // an opening on the silent network
        const auto abridor = [deixada, aberturasDeixada, silencio](const ConfigConexao &c, const QString &nome) {
            if (QThread::currentThread() == deixada->load()) {
                ++*aberturasDeixada;
                silencio->esperar();
            }
            return abrirConexaoQt(c, nome);
        };
        CanalBanco canal(CanalBanco::Lado::Loja, QStringLiteral("deixado"), abridor);
        canal.definirConfig(config);
        canal.definirIntervaloSonda(20);
        TempoLimiteBanco::definir(1);
        QSignalSpy voltou(&canal, &CanalBanco::restabelecida);
        canal.executar([](ConexaoBanco &) {});

        auto trinco = std::make_shared<Trinco>();
        const auto soltar = qScopeGuard([trinco, silencio] {
            trinco->soltar();
            silencio->soltar();
        });
        auto erro = std::make_shared<QString>();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("deixada para terminar sozinha")));
        QVERIFY_THROWS_EXCEPTION(ErroConexao, canal.executar([trinco, deixada, erro](ConexaoBanco &c) {
            deixada->store(QThread::currentThread());
            trinco->esperar();
            // As the driver finds it once the network comes back: the
            // connection gone; the transaction would begin on a new one.
            c.marcarPerdida(QStringLiteral("simulada"));
            try {
                Transacao tx(c);
                tx.commit();
            } catch (const ErroBanco &e) {
                *erro = e.texto();
                throw;
            }
        }));
        QVERIFY(canal.temTrabalhadorPreso());
        trinco->soltar();
        QTRY_COMPARE_WITH_TIMEOUT(voltou.count(), 1, 5000);
        QCOMPARE(aberturasDeixada->load(), 0);
        QVERIFY2(erro->contains(QLatin1String("abandonada")), qPrintable(*erro));
        QCOMPARE(canal.executar([](ConexaoBanco &) { return 3; }), 3);
    }

    // A store that refuses for a while: the probe tries again and again
    // (each try must leave nothing behind: the sanitizer run looks), then
    // the channel is back.
    void sondaAteVoltar()
    {
        LojaControlada loja;
        CanalBanco canal(CanalBanco::Lado::Loja, QStringLiteral("sonda"), loja.abridor());
        canal.definirConfig(loja.config());
        canal.definirIntervaloSonda(5);
        QSignalSpy perdida(&canal, &CanalBanco::perdida);
        QSignalSpy voltou(&canal, &CanalBanco::restabelecida);
        canal.executar([](ConexaoBanco &) {});
        canal.fechar();
        *loja.recusar = true;
        QVERIFY_THROWS_EXCEPTION(ErroConexao, canal.executar([](ConexaoBanco &) {}));
        QCOMPARE(perdida.count(), 1);
        const int antes = loja.aberturas->load();
        QTRY_VERIFY(loja.aberturas->load() > antes + 50);
        QVERIFY(voltou.isEmpty());
        *loja.recusar = false;
        QTRY_COMPARE(voltou.count(), 1);
        QCOMPARE(canal.executar([](ConexaoBanco &) { return 1; }), 1);
    }
};

QTEST_GUILESS_MAIN(TstCanal)
#include "tst_canal.moc"
