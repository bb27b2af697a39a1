#pragma once

// Many stations on one store. Each station is a thread of its own with its
// own data module (its own connections), its own printing service and the
// recording code of the window (GravacaoConsumo): it goes to numbers that
// the other stations use too (selecting an open one, opening a free one for
// its attendant), records items and prints their tickets to pdf: folders of
// its own (or a kitchen folder they share). Used by the load test (tests/tst_estacoes.cpp) and the benchmark
// (bench/bench_estacoes.cpp).

#include "conexao.h"
#include "relogio.h"
#include "servico_impressao.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

// How a station came to a number.
enum class ChegadaMesa {
    Selecionada,  // open already: header read
    Aberta,       // free: this station opened it for its attendant
    AbertaEmOutra // free at the check, opened by another station before our row: selected
};

struct Chegada
{
    int mesa = 0;
    ChegadaMesa como = ChegadaMesa::Selecionada;
    QString codFuncionario; // the attendant the station shows for the number
};

struct ItemGravado
{
    int mesa = 0;
    QString etiqueta; // unique to the item, the start of its product name
    QString codProduto;
    double qtde = 0;
    bool cozinha = false; // its ticket goes to the kitchen printer
    QVariant codigo;      // r000002.codigo as the store gave it back
    qint64 nsGravar = 0;  // insert, commit, ticket read back and handed over; of that:
    qint64 nsInsert = 0;  //   insert and commit
    qint64 nsTicket = 0;  //   printer chosen, ticket laid out (before the insert)
    qint64 nsEsperaCpu = 0; // of nsGravar, the station's thread ready but waiting for a core
    bool retornou = false; // the printing service answered for its ticket
    ResultadoImpressao impressao;
};

struct RelatorioEstacao
{
    int estacao = 0; // 1, 2, ...
    QString codFuncionario;
    QString pastaCozinha; // kitchen printer, pdf:
    QString pastaCaixa;   // default printer, pdf:
    QList<Chegada> chegadas;
    QList<ItemGravado> itens;
    QString erro;        // not empty: the station stopped there
    qint64 nsCpu = 0;    // CPU time of the station's own thread (not its print workers)
    qint64 nsUltimoGravar = 0;   // from the start, when its last item was recorded
    qint64 nsUltimoRetorno = 0;  // from the start, when its last ticket's answer came
};

struct PlanoCarga
{
    ConfigConexao loja; // the store, its tables created (prepararLoja)
    // Stations spread over a cluster's nodes: station i uses the i-th
    // (taken round) instead of loja.
    QList<ConfigConexao> lojasPorEstacao;
    QString pasta;      // each station keeps its point-of-sale database and its tickets in pasta/estacao_NN
    int estacoes = 8;
    int itens = 500;      // in all, shared among the stations
    int itensPorMesa = 2; // items a station records on a number before going to the next
    // Pause between the starts of two items of a station, as a waiter's pace;
    // 0: as fast as the station can.
    double intervaloMs = 0;
    // Runs on the station's thread between finding a number free and
    // opening it (where the attendant dialog stands in the window).
    std::function<void(int estacao, int mesa)> antesDeAbrir;
    // Writes each ticket on the station's print worker; empty: the real
    // writer (a PDF file in the station's folder).
    ServicoImpressao::Escritor escritor;
    // The kitchen printer of every station, when they share one folder;
    // empty: each station has its own.
    QString pastaCozinhaComum;
    // The stations' clock (ticket file names come from it).
    Relogio relogio;
};

struct ResultadoCarga
{
    QList<RelatorioEstacao> estacoes;
    qint64 nsGravando = 0;    // from the start until the last item was recorded
    qint64 nsAteImpresso = 0; // from the start until the last ticket's answer came

    int itens() const;
    // Of every item, in milliseconds, leaving out the first descartar items
    // of each station (a station's first ticket for each printer starts
    // that printer's worker thread).
    QList<double> msGravar(int descartar = 0) const { return ms(&ItemGravado::nsGravar, descartar); }
    QList<double> ms(qint64 ItemGravado::*parte, int descartar = 0) const;
};

// The numbers every station walks through, in order: tables of the map and
// pads above 116.
int numeroDaSequencia(int j);
// The number station (0-based) records its k-th item on: the stations go
// through the same numbers, half of them one number ahead, so that they
// meet on every number.
int numeroDoItem(const PlanoCarga &plano, int estacao, int k);
// The product name of an item starts with this tag.
QString etiquetaDoItem(int estacao, int k);
// Attendant code of a station (1-based), as stored in c000008.
QString atendenteDaEstacao(int estacao);

// Attendants for up to maxEstacoes stations and the products the stations
// record, in the store.
void prepararLoja(ConexaoBanco &loja, int maxEstacoes);
// Empties r000001, r000002 and the items' marks (between runs of the benchmark).
void limparMovimento(ConexaoBanco &loja);

// Starts the stations, lets them all go at once once connected, and
// returns when every station is done and every ticket answered for.
ResultadoCarga executarCarga(const PlanoCarga &plano);

// A cluster's settings once per node, each listing the nodes from that one
// on (taken round): stations given these in turn are spread over the nodes
// and fail over to the others. Empty for a single server.
QList<ConfigConexao> espalharPelosNos(const ConfigConexao &loja);

// The store's settings for station indice (0-based) of a plan.
template<typename Plano>
const ConfigConexao &lojaDaEstacao(const Plano &plano, int indice)
{
    return plano.lojasPorEstacao.isEmpty() ? plano.loja : plano.lojasPorEstacao.at(indice % plano.lojasPorEstacao.size());
}

// Nearest-rank percentile (p in 0..1); 0 for no values.
double percentil(QList<double> valores, double p);

// The mixed run: a few stations on a few shared tables, each one, until
// the time is up, recording items, cancelling and moving random live items
// between the tables, through the store code of the windows (the recording
// of "Gravar" with its mark, the review's cancellation and transfer, the
// order-pad opening). Nothing printed: what is measured is the store.
struct PlanoMisto
{
    ConfigConexao loja; // the store, its tables created (prepararLoja)
    QList<ConfigConexao> lojasPorEstacao; // as PlanoCarga's
    QString pasta;      // each station keeps its point-of-sale database in pasta/misto_NN
    int estacoes = 4;
    int mesas = 6;      // numbers 1 to mesas
    double segundos = 20;
    quint32 semente = 1;
    // A station whose connection is lost waits for its channel's probe to
    // reach a node again (another of the cluster's), then reads in the
    // store what became of the operation the loss cut, and carries on; an
    // operation still in conflict after its runs again is left undone.
    // false: it stops at either, as a window shows the error.
    bool atravessarQuedas = false;
    // Run on the caller's thread segundosAteEvento after the start, while
    // the stations work (a node killed).
    std::function<void()> evento;
    double segundosAteEvento = 0;
};

// An item a station recorded or cancelled, with its total.
struct ItemMisto
{
    qint64 codigo = 0;
    double total = 0;
    int mesa = 0; // the table it was recorded or cancelled on
    qint64 ns = 0; // from the start, when the station had its answer
};

struct RelatorioMisto
{
    int estacao = 0;
    QString erro; // not empty: the station stopped there
    QList<ItemMisto> gravados;
    QList<ItemMisto> cancelados; // as the store said it cancelled them
    int gravacoes = 0, cancelamentos = 0, transferencias = 0; // operations done
    int movidos = 0;    // items moved
    int recusados = 0;  // recordings refused: the number was closed meanwhile
    int jaMudados = 0;  // marked items another station had cancelled or moved first
    int aberturas = 0;  // numbers this station opened (order pad or transfer)
    int encerradas = 0; // sources its transfers closed

    // Lost connections (atravessarQuedas).
    QString noInicial, noFinal; // the node its channel used at the start and at the end
    int quedas = 0;   // calls that found the connection gone
    int incertas = 0; // of those, writes whose answer was lost (done or not: the store told)
    int gravadosPelaMarca = 0; // recordings found in the store by their mark after a loss
    int reenviados = 0;        // recordings not found so, sent again under the same mark
    int desfeitas = 0; // operations the engine undid in a conflict after running them again (nothing done)
    // Items a lost cancellation may have cancelled: found cancelled on its
    // table afterwards. executarMisto counts each for this station (in
    // cancelados) unless another station's cancellation said it did it.
    QList<ItemMisto> canceladosTalvez;
    int canceladosPelaLeitura = 0; // of those, counted for this station
    // The longest operation (a stall, when a node dies), and when it ended
    // from the start.
    qint64 nsMaiorParada = 0;
    qint64 nsFimMaiorParada = 0;
    QList<qint64> nsFins; // from the start, when each operation ended
};

// The longest time a station went without ending an operation across a
// moment (an event of the plan): of the gaps between two ends, the longest
// that takes in any of [ns, ns + 0.5 s]. inicio and fim from the start;
// both 0 when none does.
struct ParadaMisto
{
    qint64 nsInicio = 0, nsFim = 0;
    qint64 ns() const { return nsFim - nsInicio; }
};
ParadaMisto paradaEm(const RelatorioMisto &estacao, qint64 ns);

struct ResultadoMisto
{
    QList<RelatorioMisto> estacoes;
    qint64 nsDuracao = 0;
    qint64 nsEvento = -1, nsFimEvento = -1; // from the start; -1: no event
    int operacoes() const;
};

ResultadoMisto executarMisto(const PlanoMisto &plano);
