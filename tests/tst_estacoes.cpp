// Eight stations on one store at once (MariaDB; Firebird in
// tst_estacoes_firebird; a three-node Galera cluster with the stations
// spread over its nodes in tst_estacoes_galera; the _sem_chave builds of
// each with r000001 without any key), 500 items in all: each station a thread with its
// own connections running the window's code (open or select a number,
// record, print the ticket to a pdf: folder of its own), on numbers the
// stations share. Afterwards every number is open once, for the attendant
// of the one station that opened it; every item is in r000002 once, on its
// number; every ticket came out in its own station's folder and shows that
// station's item.
#include "apoio/bancos_teste.h"
#include "apoio/semente.h"
#include "consulta.h"
#include "estacoes_carga.h"
#include "ticket_cozinha.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

constexpr int kEstacoes = 8;
constexpr int kItens = 500;
// The store's engine and r000001's key, as the build says.
#if defined(VUVAVIR_CARGA_FIREBIRD)
constexpr Motor kMotor = Motor::Firebird;
#elif defined(VUVAVIR_CARGA_GALERA)
constexpr Motor kMotor = Motor::Galera;
#else
constexpr Motor kMotor = Motor::MariaDB;
#endif
#ifdef VUVAVIR_CARGA_SEM_CHAVE
constexpr bool kSemChave = true;
#else
constexpr bool kSemChave = false;
#endif

QString textoDoPdf(const QString &arquivo)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList pdfs(const QString &pasta)
{
    return QDir(pasta).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
}

// What is wrong with an item's ticket: it came out in pasta, as a file that
// shows the item's number, its product and quantity, and no other item.
// Empty when nothing is.
QString problemaNoTicket(const ItemGravado &i, const QString &pasta)
{
    if (!i.retornou || !i.impressao.ok())
        return QStringLiteral("%1: não impresso: %2").arg(i.etiqueta, i.impressao.erro);
    if (QFileInfo(i.impressao.arquivo).absolutePath() != QFileInfo(pasta).absoluteFilePath())
        return QStringLiteral("%1: impresso em %2, e não em %3").arg(i.etiqueta, i.impressao.arquivo, pasta);
    const QString texto = textoDoPdf(i.impressao.arquivo);
    static const QRegularExpression qualquerEtiqueta(QStringLiteral("\\bE\\d{2}-\\d{4}\\b"));
    const QRegularExpression linhaDoItem(
        QStringLiteral("^\\s*%1 \\S.*\\s%2\\s*$").arg(QRegularExpression::escape(i.etiqueta), textoDaQuantidade(i.qtde)),
        QRegularExpression::MultilineOption);
    if (!texto.contains(QStringLiteral("PEDIDO MESA - %1").arg(i.mesa)) || !linhaDoItem.match(texto).hasMatch()
        || texto.count(qualquerEtiqueta) != 1)
        return QStringLiteral("%1 (mesa %2): o ticket %3 mostra:\n%4").arg(i.etiqueta).arg(i.mesa).arg(i.impressao.arquivo, texto);
    return {};
}

} // namespace

class TstEstacoes : public QObject
{
    Q_OBJECT

    std::unique_ptr<BancoTeste> m_banco;
    QTemporaryDir m_pasta;
    PlanoCarga m_plano;
    ResultadoCarga m_resultado;

    // Every station's arrivals at numbers, by number.
    QHash<int, QList<QPair<int, Chegada>>> chegadasPorMesa() const
    {
        QHash<int, QList<QPair<int, Chegada>>> r;
        for (const RelatorioEstacao &e : m_resultado.estacoes) {
            for (const Chegada &c : e.chegadas)
                r[c.mesa].append({e.estacao, c});
        }
        return r;
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            if (qEnvironmentVariable("VUVAVIR_TEST_SERVERS") == QLatin1String("1"))
                QFAIL("pdftotext (poppler-utils) não está instalado");
            QSKIP("pdftotext (poppler-utils) não está instalado");
        }
        CRIAR_BANCO_OU_PULAR(banco, kMotor, BaseEsquema::Loja);
        m_banco = std::move(banco);
        if (kSemChave)
            Semente::tirarChaveUnica(*m_banco);
        prepararLoja(m_banco->conexao(), kEstacoes);

        m_plano.loja = m_banco->config();
        // On a cluster, the stations go round its nodes.
        m_plano.lojasPorEstacao = espalharPelosNos(m_banco->config());
        m_plano.pasta = m_pasta.path();
        m_plano.estacoes = kEstacoes;
        m_plano.itens = kItens;
        m_plano.itensPorMesa = 2;
        // Each station's first opening waits, past its check, until every
        // station has found its first number free: four stations then open
        // number 1 at once and four number 2, whatever the scheduler does.
        // (A station that never gets there, stopped by an error, holds the
        // others 30 s at most; the checks below then fail.)
        struct Encontro
        {
            std::mutex mutex;
            std::condition_variable todas;
            int faltam = kEstacoes;
            std::vector<char> primeira = std::vector<char>(kEstacoes, 1); // each entry touched by its own station only
        };
        auto encontro = std::make_shared<Encontro>();
        m_plano.antesDeAbrir = [encontro](int estacao, int) {
            if (!encontro->primeira[estacao - 1])
                return;
            encontro->primeira[estacao - 1] = 0;
            std::unique_lock trava(encontro->mutex);
            if (--encontro->faltam == 0)
                encontro->todas.notify_all();
            else
                encontro->todas.wait_for(trava, std::chrono::seconds(30), [&] { return encontro->faltam == 0; });
        };
        m_resultado = executarCarga(m_plano);
    }

    void cadaEstacaoGravouSuaParte()
    {
        QCOMPARE(m_resultado.estacoes.size(), kEstacoes);
        for (const RelatorioEstacao &e : std::as_const(m_resultado.estacoes)) {
            QVERIFY2(e.erro.isEmpty(), qPrintable(QStringLiteral("estação %1: %2").arg(e.estacao).arg(e.erro)));
            QCOMPARE(e.itens.size(), kItens / kEstacoes + (e.estacao <= kItens % kEstacoes ? 1 : 0));
        }
        QCOMPARE(m_resultado.itens(), kItens);
    }

    void numeroDisputadoAbertoUmaVez_data()
    {
        QTest::addColumn<int>("mesa");
        QTest::newRow("mesa 1, primeira das estações pares") << numeroDoItem(m_plano, 0, 0);
        QTest::newRow("mesa 2, primeira das estações ímpares") << numeroDoItem(m_plano, 1, 0);
    }

    // Four stations found the number free and opened it at the same moment:
    // one row, written by one of them; the other three selected it with
    // that station's attendant.
    void numeroDisputadoAbertoUmaVez()
    {
        QFETCH(int, mesa);
        QList<QPair<int, Chegada>> chegadas; // the stations that began on it
        for (const RelatorioEstacao &e : std::as_const(m_resultado.estacoes)) {
            if (!e.chegadas.isEmpty() && e.chegadas.constFirst().mesa == mesa)
                chegadas.append({e.estacao, e.chegadas.constFirst()});
        }
        QCOMPARE(chegadas.size(), kEstacoes / 2);
        QString quemAbriu;
        int abertas = 0, emOutra = 0;
        for (const auto &[estacao, c] : chegadas) {
            if (c.como == ChegadaMesa::Aberta) {
                ++abertas;
                quemAbriu = atendenteDaEstacao(estacao);
            }
            emOutra += c.como == ChegadaMesa::AbertaEmOutra ? 1 : 0;
        }
        QCOMPARE(abertas, 1);
        QCOMPARE(emOutra, kEstacoes / 2 - 1);
        QCOMPARE(m_banco->valor(QStringLiteral("select count(*) from r000001 where codigo = ?"), {mesa}).toInt(), 1);
        QCOMPARE(m_banco->valor(QStringLiteral("select cod_funcionario from r000001 where codigo = ?"), {mesa}).toString(), quemAbriu);
        for (const auto &[estacao, c] : chegadas)
            QCOMPARE(c.codFuncionario, quemAbriu);
    }

    // Every number the stations went to has one row, opened by exactly one
    // station, for its attendant, and every station shows that attendant.
    void cadaNumeroAbertoUmaVez()
    {
        QCOMPARE(m_banco->valor(QStringLiteral("select count(*) from (select codigo from r000001 group by codigo "
                                               "having count(*) > 1) repetidos"))
                     .toInt(),
                 0);
        QHash<int, QString> gravados;
        Consulta q(m_banco->conexao(), QStringLiteral("select codigo, cod_funcionario from r000001"));
        q.executar();
        while (q.proxima())
            gravados.insert(q.inteiro(QStringLiteral("codigo")), q.texto(QStringLiteral("cod_funcionario")));

        const auto chegadas = chegadasPorMesa();
        QCOMPARE(QSet<int>(gravados.keyBegin(), gravados.keyEnd()), QSet<int>(chegadas.keyBegin(), chegadas.keyEnd()));
        int disputados = 0;
        for (auto m = chegadas.cbegin(); m != chegadas.cend(); ++m) {
            int abertas = 0;
            QString quemAbriu;
            for (const auto &[estacao, c] : m.value()) {
                if (c.como == ChegadaMesa::Aberta) {
                    ++abertas;
                    quemAbriu = atendenteDaEstacao(estacao);
                }
                disputados += c.como == ChegadaMesa::AbertaEmOutra ? 1 : 0;
                QVERIFY2(c.codFuncionario == gravados.value(m.key()),
                         qPrintable(QStringLiteral("mesa %1: a estação %2 mostra o atendente %3, o banco tem %4")
                                        .arg(m.key())
                                        .arg(estacao)
                                        .arg(c.codFuncionario, gravados.value(m.key()))));
            }
            QVERIFY2(abertas == 1, qPrintable(QStringLiteral("mesa %1 aberta por %2 estações").arg(m.key()).arg(abertas)));
            QCOMPARE(gravados.value(m.key()), quemAbriu);
        }
        QVERIFY(disputados >= kEstacoes - 2); // the two numbers opened at once, at least
    }

    // Each recorded item is in r000002 exactly once, with the key the
    // station was given back, on the number it recorded it on.
    void cadaItemGravadoUmaVez()
    {
        struct Linha
        {
            QVariant codigo;
            int mesa = 0;
            QString produto;
            double qtde = 0;
        };
        QHash<QString, QList<Linha>> porEtiqueta;
        int linhas = 0;
        Consulta q(m_banco->conexao(), QStringLiteral("select codigo, cod_mesa, produto, qtde from r000002"));
        q.executar();
        while (q.proxima()) {
            ++linhas;
            const QString produto = q.texto(QStringLiteral("produto"));
            porEtiqueta[produto.section(QLatin1Char(' '), 0, 0)].append(
                {q.valor(QStringLiteral("codigo")), q.inteiro(QStringLiteral("cod_mesa")), produto, q.real(QStringLiteral("qtde"))});
        }
        QCOMPARE(linhas, kItens);
        for (const RelatorioEstacao &e : std::as_const(m_resultado.estacoes)) {
            for (const ItemGravado &i : e.itens) {
                const QList<Linha> achadas = porEtiqueta.value(i.etiqueta);
                QVERIFY2(achadas.size() == 1, qPrintable(QStringLiteral("%1 está %2 vezes em r000002").arg(i.etiqueta).arg(achadas.size())));
                const Linha &l = achadas.constFirst();
                QCOMPARE(l.codigo.toLongLong(), i.codigo.toLongLong());
                QCOMPARE(l.mesa, i.mesa);
                QCOMPARE(l.qtde, i.qtde);
                QVERIFY(l.produto.startsWith(i.etiqueta + QLatin1Char(' ')));
            }
        }
    }

    // Every ticket came out, in its own station's kitchen or default
    // folder, as one file of its own that shows the item's number, product
    // and quantity, and no other item; no folder holds a ticket more.
    void cadaTicketMostraSeuItem()
    {
        QSet<QString> arquivos;
        for (const RelatorioEstacao &e : std::as_const(m_resultado.estacoes)) {
            for (const ItemGravado &i : e.itens) {
                const QString problema = problemaNoTicket(i, i.cozinha ? e.pastaCozinha : e.pastaCaixa);
                QVERIFY2(problema.isEmpty(), qPrintable(problema));
                QVERIFY2(!arquivos.contains(i.impressao.arquivo), qPrintable(i.impressao.arquivo + QStringLiteral(" de dois itens")));
                arquivos.insert(i.impressao.arquivo);
            }
            QCOMPARE(pdfs(e.pastaCozinha).size() + pdfs(e.pastaCaixa).size(), e.itens.size());
        }
        QCOMPARE(arquivos.size(), kItens);
    }

    // The stations' kitchen printer is one folder they share (a pdf:
    // folder on the network), and their tickets come in the same second
    // (the clock held): each kitchen ticket is still a file of its own,
    // none written over another station's.
    void cozinhaCompartilhadaGuardaCadaTicket()
    {
        if (kSemChave || kMotor == Motor::Galera)
            QSKIP("a pasta da cozinha não depende do banco: verificada nas builds com chave, de um servidor");
        limparMovimento(m_banco->conexao()); // the stations start on an empty store again
        QTemporaryDir pasta;
        PlanoCarga plano;
        plano.loja = m_banco->config();
        plano.pasta = pasta.path();
        plano.estacoes = kEstacoes;
        plano.itens = 400;
        plano.pastaCozinhaComum = pasta.filePath(QStringLiteral("cozinha"));
        plano.relogio = Relogio::fixo(QDateTime(QDate(2026, 12, 12), QTime(20, 30)));
        const ResultadoCarga r = executarCarga(plano);

        QHash<QString, QString> donoDoArquivo;
        int naCozinha = 0;
        for (const RelatorioEstacao &e : r.estacoes) {
            QVERIFY2(e.erro.isEmpty(), qPrintable(QStringLiteral("estação %1: %2").arg(e.estacao).arg(e.erro)));
            for (const ItemGravado &i : e.itens) {
                if (!i.cozinha)
                    continue;
                ++naCozinha;
                QVERIFY2(!donoDoArquivo.contains(i.impressao.arquivo),
                         qPrintable(QStringLiteral("%1 e %2 foram dados como impressos no mesmo arquivo %3")
                                        .arg(donoDoArquivo.value(i.impressao.arquivo), i.etiqueta, i.impressao.arquivo)));
                donoDoArquivo.insert(i.impressao.arquivo, i.etiqueta);
                const QString problema = problemaNoTicket(i, plano.pastaCozinhaComum);
                QVERIFY2(problema.isEmpty(), qPrintable(problema));
            }
        }
        QVERIFY(naCozinha > 0);
        QCOMPARE(pdfs(plano.pastaCozinhaComum).size(), naCozinha);
    }
};

QTEST_MAIN(TstEstacoes)
#include "tst_estacoes.moc"
