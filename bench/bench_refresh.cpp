// One refresh tick of the table map with 500 open numbers on MariaDB, on
// the UI thread, against the bare "select * from r000001 order by codigo"
// measured in the same run.
//   VUVAVIR_SERVERS_ONLY=1 scripts/test build/bench/bench_refresh [runs]
#include "consulta.h"
#include "loja_bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto loja = LojaBench::criar(argv[0], QStringLiteral("vuvavir_bench_refresh"));
    if (!loja)
        return 2;
    for (int n = 1; n <= 500; ++n)
        (Consulta(loja->loja(), QStringLiteral("insert into r000001 (codigo, data, hora, cod_funcionario) "
                                               "values (?, current_date, '20:00:00', '000001')"))
         << (n <= 40 ? n : n + 100))
            .executar();
    auto janela = loja->abrirJanela();

    const int rodadas = argc > 1 ? std::max(5, atoi(argv[1])) : 200;
    QList<double> tick, bruto;
    QSqlQuery q(loja->loja().banco());
    for (int r = 0; r < rodadas; ++r) {
        QElapsedTimer t;
        t.start();
        janela->timer_mesa_abertaTimer();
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
    return 0;
}
