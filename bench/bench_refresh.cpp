// One refresh tick of the table map with 500 open numbers on MariaDB, on
// the UI thread, against the bare "select * from r000001 order by codigo"
// measured in the same run.
//   VUVAVIR_SERVERS_ONLY=1 scripts/test build/bench/bench_refresh
// (needs VUVAVIR_TEST_MYSQL; runs offscreen)
#include "conexao.h"
#include "consulta.h"
#include "endereco_banco.h"
#include "esquema.h"
#include "mensagens.h"
#include "principal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

double mediana(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString url = qEnvironmentVariable("VUVAVIR_TEST_MYSQL");
    if (url.isEmpty()) {
        std::fprintf(stderr, "VUVAVIR_TEST_MYSQL não definido: rode com VUVAVIR_SERVERS_ONLY=1 scripts/test %s\n", argv[0]);
        return 2;
    }
    ConfigConexao loja = configDeEndereco(url);
    loja.definir(QStringLiteral("Database"), QStringLiteral("vuvavir_bench_refresh"));
    {
        ConexaoBanco admin(QStringLiteral("admin"));
        admin.config() = configDeEndereco(url);
        Consulta(admin, QStringLiteral("drop database if exists vuvavir_bench_refresh")).executar();
        Consulta(admin, QStringLiteral("create database vuvavir_bench_refresh")).executar();
    }
    ConexaoBanco semente(QStringLiteral("semente"));
    semente.config() = loja;
    criarTabelas(semente, BaseEsquema::Loja);
    for (int n = 1; n <= 500; ++n)
        (Consulta(semente, QStringLiteral("insert into r000001 (codigo, data, hora, cod_funcionario) values (?, current_date, '20:00:00', '000001')"))
         << (n <= 40 ? n : n + 100))
            .executar();

    QTemporaryDir pasta;
    ConfigConexao pdv;
    pdv.definir(QStringLiteral("DriverID"), QStringLiteral("SQLITE"));
    pdv.definir(QStringLiteral("Database"), pasta.filePath(QStringLiteral("pdv.db")));
    {
        ConexaoBanco c(QStringLiteral("pdv"));
        c.config() = pdv;
        criarTabelas(c, BaseEsquema::Pdv);
        Consulta(c, QStringLiteral("insert into parametros (QT_MESA) values (60)")).executar();
    }

    Mensagens::Teste::ativar();
    AmbientePrincipal ambiente;
    ambiente.banco = OpcoesBanco{pdv, loja};
    ambiente.arquivoCfg = pasta.filePath(QStringLiteral("cfg.ini"));
    ambiente.terminar = [] {};
    TfrmPrincipal janela(ambiente);
    janela.show();
    QCoreApplication::processEvents();

    const int rodadas = argc > 1 ? std::max(5, atoi(argv[1])) : 200;
    QList<double> tick, bruto;
    QSqlQuery q(semente.banco());
    for (int r = 0; r < rodadas; ++r) {
        QElapsedTimer t;
        t.start();
        janela.timer_mesa_abertaTimer();
        tick.append(double(t.nsecsElapsed()) / 1e6);

        t.restart();
        q.exec(QStringLiteral("select * from r000001 order by codigo"));
        while (q.next())
            q.value(0);
        bruto.append(double(t.nsecsElapsed()) / 1e6);
    }
    const double mt = mediana(tick), mb = mediana(bruto);
    std::printf("tick de atualização do mapa (500 números abertos): mediana %.3f ms (alvo < 5 ms)\n", mt);
    std::printf("select * from r000001 order by codigo (base):     mediana %.3f ms\n", mb);
    std::printf("razão: %.2fx (alvo <= 1.5x)\n", mt / mb);
    Consulta(semente, QStringLiteral("drop database vuvavir_bench_refresh")).executar();
    return 0;
}
