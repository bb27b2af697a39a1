// The station's journal of items, against what it stands beside:
//  - "Gravar" with the store out of reach (the item into the journal, a
//    synced file) against a bare synced write of the same bytes;
//  - sending N journaled items once the store is back against recording the
//    same N items online, one "Gravar" each, through the same channel.
//
//   bench_diario [mariadb|firebird] [N=1000]
// Run under VUVAVIR_SERVERS_ONLY=1 scripts/test (the servers' addresses
// come in VUVAVIR_TEST_MYSQL / VUVAVIR_TEST_FIREBIRD).
#include "canal_banco.h"
#include "conexao.h"
#include "consulta.h"
#include "diario_lancamentos.h"
#include "disco_local.h"
#include "endereco_banco.h"
#include "envio_lancamentos.h"
#include "erros.h"
#include "esquema.h"
#include "loja.h"
#include "tabelas_terminal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Spreads items over tables 1 to 6 and gives each a distinct zero-padded name, e.g. n = 7 gives
// table 2, label "002" and "ITEM 000007". The distinct names let the final count(distinct produto)
// show that no item went in twice.
Lancamento item(int n)
{
    Lancamento l;
    l.item.codMesa = 1 + n % 6;
    l.item.codProduto = QStringLiteral("000001");
    l.item.produto = QStringLiteral("ITEM %1").arg(n, 6, 10, QLatin1Char('0'));
    l.item.qtde = 1;
    l.item.unitario = l.item.total = 9.9;
    l.rotulo = QStringLiteral("%1").arg(l.item.codMesa, 3, 10, QLatin1Char('0'));
    l.momento = QDateTime::currentDateTime();
    return l;
}

void limpar(ConexaoBanco &c)
{
    // Items and journal rows are deleted before the tables in r000001. Tables 1 to 6 are then
    // reopened, the same range item uses, so every "Gravar" has an open table.
    for (const char *t : {"delete from r000002", "delete from vuvavir_lancamento", "delete from r000001"})
        Consulta(c, QString::fromLatin1(t)).executar();
    for (int mesa = 1; mesa <= 6; ++mesa)
        (Consulta(c, QStringLiteral("insert into r000001 (codigo, data, hora, cod_funcionario) values (?, ?, '20:00:00', '000001')"))
         << mesa << QDate::currentDate())
            .executar();
    // Committed, so the channel's own connections see the reopened tables.
    c.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString motor = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("mariadb");
    // At least 10 items, 1000 if none are given.
    const int n = argc > 2 ? std::max(10, atoi(argv[2])) : 1000;
    // Any engine name other than "firebird" is run against MariaDB.
    const QString url = qEnvironmentVariable(motor == QLatin1String("firebird") ? "VUVAVIR_TEST_FIREBIRD" : "VUVAVIR_TEST_MYSQL");
    if (url.isEmpty()) {
        std::printf("bench_diario: servidor de %s não definido; pulado (rode sob VUVAVIR_SERVERS_ONLY=1 scripts/test)\n",
                    qPrintable(motor));
        return 0;
    }
    ConfigConexao config = configDeEndereco(url);
    ConexaoBanco adm(QStringLiteral("bench_adm"));
    const QString banco = QStringLiteral("vuvavir_diario_%1").arg(QCoreApplication::applicationPid());
    try {
        if (motor == QLatin1String("firebird")) {
            adm.definirConfig(config);
            // Firebird works in the configured database itself: each table is dropped, and the
            // error for a table that is not there is ignored.
            for (const char *t : {"r000001", "r000002", "r000003", "c000025", "c000008", "vuvavir_trava", "vuvavir_lancamento"}) {
                try {
                    Consulta(adm, QStringLiteral("drop table ") + QLatin1String(t)).executar();
                } catch (const ErroBanco &) {
                }
            }
        } else {
            adm.definirConfig(config);
            Consulta(adm, QStringLiteral("create database %1 character set utf8mb4").arg(banco)).executar();
            config.definir(QStringLiteral("Database"), banco);
            // The connection is closed and configured again so that later queries go to the new
            // database.
            adm.fechar();
            adm.definirConfig(config);
        }
        criarTabelas(adm, BaseEsquema::Loja);
        TabelasDoTerminal::garantir(adm);
        limpar(adm);

        QTemporaryDir pasta;
        CanalBanco canal(CanalBanco::Lado::Loja, QStringLiteral("bench_diario"));
        canal.definirConfig(config);

        // 1. Online, one "Gravar" at a time, without the journal (baseline).
        std::vector<double> online;
        {
            // No journal in use, and its own block, so this Loja is gone before the journaled one
            // starts on the same channel.
            Loja semDiario(canal, canal);
            semDiario.iniciar();
            for (int i = 0; i < n; ++i) {
                Lancamento l = item(i);
                QElapsedTimer t;
                t.start();
                semDiario.gravar(l);
                online.push_back(t.nsecsElapsed() / 1e6);
            }
        }
        // The online times are summed, because the sending in part 3 is timed as one total.
        double somaOnline = 0;
        for (double v : online)
            somaOnline += v;
        // Cleared again so the online rows do not count in the final check.
        limpar(adm);

        // 2. The store out of reach: "Gravar" into the journal, against a bare
        // synced write of the same bytes.
        Loja loja(canal, canal);
        loja.usarDiario(pasta.filePath(QStringLiteral("diario")));
        loja.iniciar();
        canal.definirConfig(config.com(QStringLiteral("Server"), QStringLiteral("127.0.0.1:1")));
        canal.fechar();
        try {
            loja.numerosAbertos();
        } catch (const ErroConexao &) {
        }
        if (!loja.foraDoAr()) {
            std::printf("bench_diario: o banco não ficou fora do ar\n");
            return 1;
        }
        std::vector<double> fora, base;
        const QByteArray bytes = DiarioLancamentos::paraJson(item(0));
        for (int i = 0; i < n; ++i) {
            Lancamento l = item(i);
            QElapsedTimer t;
            t.start();
            // Any item that is not sent to the journal ends the run with status 1.
            if (loja.gravar(l).destino != Loja::Destino::NoDiario)
                return 1;
            fora.push_back(t.nsecsElapsed() / 1e6);

            t.restart();
            // The baseline writes the same bytes each time through QSaveFile (a temporary file
            // renamed on commit), then syncs the folder.
            QSaveFile f(pasta.filePath(QStringLiteral("base_%1.json").arg(i)));
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            f.commit();
            sincronizarPasta(pasta.path());
            base.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("bench_diario (%s, %d itens)\n", qPrintable(motor), n);
        std::printf("  Gravar com o banco fora (diário), mediana: %6.2f ms   base (arquivo sincronizado): %6.2f ms  (%.2fx)\n",
                    mediana(fora), mediana(base), mediana(fora) / mediana(base));

        // 3. The store back: the journal sent, against the same items online.
        // Timed from the store's return (the probe every 50 ms finds it)
        // to the journal empty: the sender starts by itself.
        canal.definirIntervaloSonda(50);
        QCoreApplication::processEvents();
        // The real address again: the probe can now find the store.
        canal.definirConfig(config);
        QElapsedTimer envio;
        envio.start();
        // Stops when the journal is empty or after 120 s. In the second case the row count below
        // falls short and the run returns 1.
        while (loja.itensGuardados() > 0 && envio.elapsed() < 120000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (!loja.foraDoAr())
                loja.envio().enviar(60000);
        }
        const double ms = envio.nsecsElapsed() / 1e6;
        // Both counts must equal N. An item sent twice raises count(*) but not the number of
        // distinct names.
        Consulta conta(adm, QStringLiteral("select count(*), count(distinct produto) from r000002"));
        conta.executar();
        conta.proxima();
        std::printf("  envio de %d itens guardados: %8.0f ms   base (%d Gravar online): %8.0f ms  (%.2fx)   no banco: %d linhas, %d nomes\n",
                    n, ms, n, somaOnline, ms / somaOnline, conta.valor(0).toInt(), conta.valor(1).toInt());
        // adm points at the benchmark's database, so a new connection on the original address
        // drops it. The Firebird tables are left in place.
        if (motor != QLatin1String("firebird")) {
            adm.fechar();
            ConexaoBanco fim(QStringLiteral("bench_fim"));
            fim.definirConfig(configDeEndereco(url));
            Consulta(fim, QStringLiteral("drop database if exists %1").arg(banco)).executar();
        }
        return conta.valor(0).toInt() == n && conta.valor(1).toInt() == n ? 0 : 1;
    } catch (const ErroVuvavir &e) {
        std::printf("bench_diario: %s\n", qPrintable(e.texto()));
        return 1;
    }
}
