// bench_caos_loja [mariadb|firebird] [s] [semente]
// The run of tests/tst_caos_loja stretched to about s seconds of service
// (default 60): 40% online, 40% with the store out, 20% online again after
// the kill and the second cut. Prints the figures and the checks; exits 1
// when a check failed. Needs the servers of scripts/test:
//   VUVAVIR_SERVERS_ONLY=1 scripts/test build-test/bench/bench_caos_loja mariadb 120
#include "apoio/caos_loja.h"

#include <QApplication>
#include <QRandomGenerator>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (ehEstacaoCaosLoja())
        return estacaoCaosLoja();
    const QStringList args = QCoreApplication::arguments().mid(1);
    OpcoesCaosLoja o;
    int i = 0;
    if (args.value(i) == QLatin1String("firebird") || args.value(i) == QLatin1String("mariadb")) {
        o.motor = args.value(i) == QLatin1String("firebird") ? Motor::Firebird : Motor::MariaDB;
        ++i;
    }
    const int segundos = args.size() > i ? args.value(i++).toInt() : 60;
    if (segundos < 5) {
        std::fprintf(stderr, "uso: bench_caos_loja [mariadb|firebird] [s >= 5] [semente]\n");
        return 2;
    }
    o.semente = args.size() > i ? args.value(i).toUInt() : QRandomGenerator::global()->generate();
    o.antesMs = segundos * 400;
    o.foraMs = segundos * 400;
    o.depoisMs = segundos * 200;
    o.drenagemMs = 120000 + segundos * 1000;
    std::printf("%s, %d s, semente %u\n", nomeMotor(o.motor), segundos, o.semente);
    std::fflush(stdout);
    const ResultadoCaosLoja r = rodarCaosLoja(o);
    std::printf("%s\n", qUtf8Printable(r.resumo()));
    if (!r.falhas.isEmpty()) {
        for (const QString &l : r.registro)
            std::printf("  %s\n", qUtf8Printable(l));
        std::printf("FALHOU (semente %u):\n", o.semente);
        for (const QString &f : r.falhas)
            std::printf("  %s\n", qUtf8Printable(f));
        return 1;
    }
    std::printf("todas as conferências ok\n");
    return 0;
}
