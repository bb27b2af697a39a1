#pragma once

#include "apoio/bancos_teste.h"

#include <QString>
#include <QStringList>
#include <utility>

// A service with the store gone. Station programs (this same program run
// again, see ehEstacaoCaosLoja) record items on shared tables through the
// window's code ("Gravar": journal, outbox, store) while a relay per station
// takes the store away: silent, then cut. Meanwhile numbers are opened at
// the stations (one of them at two stations), a table is closed at the
// cashier and the stations go on recording on it; the store comes back, a
// station is killed while it sends its journal and started again on the
// same folders, and the store is cut once more. The run then checks the
// store, the journals and the printer (ResultadoCaosLoja::falhas).
struct OpcoesCaosLoja
{
    Motor motor = Motor::MariaDB;
    quint32 semente = 0;
    int estacoes = 4;
    int mesas = 6; // shared tables; the last one is closed at the cashier
    int antesMs = 4000;  // online before the store goes
    int foraMs = 6000;   // cut, once every station knows it is out
    int depoisMs = 3000; // online again, after the kill and the second cut
    int corteMs = 1500;  // the second cut, while journals are being sent
    int intervaloMinMs = 30; // between one station's items
    int intervaloMaxMs = 60;
    int drenagemMs = 60000; // the stations' last sending, at most
    bool semChave = true;   // r000001 without a key on codigo
};

struct ResultadoCaosLoja
{
    QStringList falhas;
    QStringList registro; // what happened, in order, for a failure's report

    int gravados = 0;     // "gravado" told to the waiter
    int noDiario = 0;     // of them, left in the journal
    int recusadosNaHora = 0; // refused at once (not recorded)
    int pagos = 0;        // items closed at the cashier with their table
    int semConfirmacao = 0; // in the store, the station killed before saying it
    int linhasLoja = 0;   // station items in r000002 at the end
    int tickets = 0;      // connections to the printer with a ticket
    int reimpressoes = 0; // copies marked REIMPRESSÃO
    int guardadosNaMorte = 0; // journal entries of the killed station
    qint64 duracaoMs = 0;
    qint64 foraMs = 0;        // from the silence to the store back
    qint64 esvaziarMs = -1;   // from the store back to every journal empty
    qint64 drenagemMs = 0;    // the stations' last sending
    double porSegundoOnline = 0; // items into the store per second, online
    std::pair<double, double> gravarLojaMs{0, 0};   // "Gravar" into the store: median, p99
    std::pair<double, double> gravarDiarioMs{0, 0}; // into the journal, the store out

    QString resumo() const;
};

// In the parent: the whole run (needs a Q(Core)Application and, but for
// SQLite, the servers of scripts/test).
ResultadoCaosLoja rodarCaosLoja(const OpcoesCaosLoja &opcoes);

// This process is one of a run's stations: main then calls estacaoCaosLoja
// (with a QApplication) and returns what it returns.
bool ehEstacaoCaosLoja();
int estacaoCaosLoja();
