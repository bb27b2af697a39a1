// A service with the store gone: four station programs on six shared tables,
// each with its own journal and outbox, lose the store (silent, then cut)
// while they record; numbers are opened at the stations (one at two of them)
// and a table is closed at the cashier meanwhile; the store comes back, a
// station is killed while it sends its journal, and the store is cut again.
// Every item a station called recorded is in the store exactly once, every
// ticket reached the printer, and the closed table's reopening was told.
// TST_CAOS_LOJA_SEMENTE=N repeats a run (TST_CAOS_LOJA_DETALHES=1 tells what
// happened even when it passes; TST_CAOS_LOJA_PILHAS=1 keeps, through gdb,
// the threads of a station that never emptied its journal); the longer run
// is bench_caos_loja.
#include "apoio/caos_loja.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QtTest>

class TstCaosLoja : public QObject
{
    Q_OBJECT

    void rodar(OpcoesCaosLoja o)
    {
        if (qEnvironmentVariableIsSet("TST_CAOS_LOJA_SEMENTE"))
            o.semente = qEnvironmentVariable("TST_CAOS_LOJA_SEMENTE").toUInt();
        else
            o.semente = QRandomGenerator::global()->generate();
        qInfo("semente %u (TST_CAOS_LOJA_SEMENTE)", o.semente);
        const ResultadoCaosLoja r = rodarCaosLoja(o);
        if (!r.falhas.isEmpty() && r.falhas.constFirst().contains(QLatin1String("não definido"))) {
            if (qEnvironmentVariable("VUVAVIR_TEST_SERVERS") == QLatin1String("1"))
                QFAIL(qPrintable(r.falhas.constFirst()));
            QSKIP(qPrintable(r.falhas.constFirst()));
        }
        qInfo("%s", qUtf8Printable(r.resumo()));
        if (!r.falhas.isEmpty() || qEnvironmentVariableIsSet("TST_CAOS_LOJA_DETALHES")) {
            for (const QString &l : r.registro)
                qInfo("%s", qUtf8Printable(l));
        }
        QVERIFY2(r.falhas.isEmpty(), qPrintable(QStringLiteral("semente %1: %2").arg(o.semente).arg(r.falhas.join(QLatin1String("\n")))));
    }

private Q_SLOTS:
    void mariadb() { rodar(OpcoesCaosLoja{}); }

    void firebird()
    {
        OpcoesCaosLoja o;
        o.motor = Motor::Firebird;
        o.antesMs = 2000;
        o.foraMs = 4000;
        o.depoisMs = 1500;
        o.corteMs = 1000;
        rodar(o);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (ehEstacaoCaosLoja())
        return estacaoCaosLoja();
    TstCaosLoja t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_caos_loja.moc"
