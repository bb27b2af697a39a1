#include "estacoes_carga.h"

#include "cabecalho_mesa.h"
#include "consumo_store.h"
#include "consulta.h"
#include "endereco_banco.h"
#include "erros.h"
#include "esquema.h"
#include "gravacao_consumo.h"
#include "lancamento.h"
#include "mapa_mesas.h"
#include "mesas_store.h"
#include "modulo.h"
#include "repeticao.h"
#include "ticket_cozinha.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fcntl.h>
#include <latch>
#include <memory>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {

using Instante = std::chrono::steady_clock::time_point;

struct ProdutoCarga
{
    const char *codigo;
    const char *nome; // UTF-8
    double preco;
    const char *impAlvo; // estoque.IMP_ALVO at the stations; nullptr: no estoque row
};

// Kitchen dishes (IMP_ALVO "1") go to the kitchen printer, the rest to the
// default printer, with and without a row in estoque.
constexpr ProdutoCarga kProdutos[] = {
    {"000001", "PICANHA", 89.9, "1"},
    {"000002", "CHOPP", 9.9, "0"},
    {"000003", "FEIJOADA", 45.0, "1"},
    {"000004", "CAIPIRINHA", 18.0, "0"},
    {"000005", "PASTEL", 12.0, "1"},
    {"000006", "CAFÉ", 5.0, nullptr},
};
constexpr int kNumProdutos = int(std::size(kProdutos));

qint64 nsEntre(Instante de, Instante ate)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(ate - de).count();
}

qint64 cpuDaThread()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// How long the calling thread has waited, ready to run, for a core (the
// scheduler's run delay); 0 where the kernel does not tell.
qint64 esperaPorCpu()
{
    const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char texto[96];
    const ssize_t n = ::read(fd, texto, sizeof texto - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    texto[n] = '\0';
    // "time on a core" "time waiting for one" "time slices", in ns
    const QList<QByteArray> campos = QByteArray(texto).split(' ');
    return campos.size() >= 2 ? campos.at(1).toLongLong() : 0;
}

QString textoMesa(int mesa)
{
    return QStringLiteral("%1").arg(mesa, 3, 10, QLatin1Char('0'));
}

QString nomeUnico(const char *base)
{
    static QAtomicInt n;
    return QStringLiteral("%1_%2").arg(QLatin1String(base)).arg(n.fetchAndAddRelaxed(1));
}

// Every station connects first; then they all start at once.
struct Largada
{
    explicit Largada(int estacoes) : prontas(estacoes) {}
    std::latch prontas;
    std::latch sinal{1};
    Instante inicio; // written before sinal opens

    void pronta()
    {
        prontas.count_down();
        sinal.wait();
    }
};

// The point-of-sale database of one station: its kitchen printer and the
// products that go to it.
void prepararPdv(const QString &arquivo, const QString &pastaCozinha)
{
    ConexaoBanco pdv(nomeUnico("carga_pdv"));
    pdv.definirConfig(configDeEndereco(QStringLiteral("sqlite:") + arquivo));
    criarTabelas(pdv, BaseEsquema::Pdv);
    (Consulta(pdv, QStringLiteral("insert into parametros (QT_MESA, HABILITA_IMP_COZ, IMPRESSORA_COZINHA_PORTA) values (?, ?, ?)"))
     << 60 << 0 << QString(QStringLiteral("pdf:") + pastaCozinha))
        .executar();
    for (const ProdutoCarga &p : kProdutos) {
        if (p.impAlvo)
            (Consulta(pdv, QStringLiteral("insert into estoque (codigo, IMP_ALVO) values (?, ?)"))
             << QString::fromLatin1(p.codigo) << QString::fromLatin1(p.impAlvo))
                .executar();
    }
}

// One station: what its window would do for each item, without the window.
class Estacao
{
public:
    Estacao(const PlanoCarga &plano, int indice, int itens, TfrmModulo &modulo, ServicoImpressao &impressao,
            RelatorioEstacao &relatorio)
        : m_plano(plano), m_indice(indice), m_itens(itens), m_modulo(modulo), m_impressao(impressao),
          m_relogio(plano.relogio), m_gravacao(modulo, impressao, m_relogio), m_rel(relatorio)
    {
    }

    // What the first item of a station pays once, before the start: the
    // station's printer parameters and its point-of-sale connection, the
    // ticket's fonts.
    void aquecer()
    {
        m_gravacao.impressoraDoTicket(QString::fromLatin1(kProdutos[0].codigo));
        ticketCozinha(PedidoCozinha{textoMesa(1), QString::fromUtf8(kProdutos[0].nome), 1});
    }

    void rodar(Instante inicio)
    {
        m_inicio = inicio;
        const qint64 cpu0 = cpuDaThread();
        try {
            int mesaAtual = 0;
            for (int k = 0; k < m_itens; ++k) {
                if (m_plano.intervaloMs > 0) {
                    const double fase = double(m_indice) / m_plano.estacoes;
                    esperarAte(m_inicio + std::chrono::microseconds(qint64((k + fase) * m_plano.intervaloMs * 1000)));
                }
                const int mesa = numeroDoItem(m_plano, m_indice, k);
                if (mesa != mesaAtual) {
                    m_rel.chegadas.append(irPara(mesa));
                    mesaAtual = mesa;
                }
                gravar(k, mesa);
                QCoreApplication::processEvents(); // answers of earlier tickets
            }
            m_rel.nsUltimoGravar = nsEntre(m_inicio, std::chrono::steady_clock::now());
        } catch (const std::exception &e) {
            m_rel.erro = QString::fromUtf8(e.what());
        }
        while (m_pendentes > 0) // the service answers every job, at the latest when its answer time is up
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        m_rel.nsCpu = cpuDaThread() - cpu0;
    }

private:
    // The order-pad command for a number: its header when it is open,
    // otherwise opened for this station's attendant; a number opened by
    // another station between the check and our row is selected with that
    // station's attendant, never written twice (as the window does).
    Chegada chegar(int mesa)
    {
        if (const std::optional<CabecalhoMesa> c = cabecalho(mesa))
            return {mesa, ChegadaMesa::Selecionada, c->codFuncionario};
        if (m_plano.antesDeAbrir)
            m_plano.antesDeAbrir(m_rel.estacao, mesa);
        const bool aberta = m_modulo.Conexao().executar([mesa, agora = m_relogio.agora(), funcionario = m_rel.codFuncionario](ConexaoBanco &c) {
            return MesasStore(c).abrirSeLivreEmTransacao(mesa, agora, funcionario);
        });
        if (aberta)
            return {mesa, ChegadaMesa::Aberta, m_rel.codFuncionario};
        const std::optional<CabecalhoMesa> c = cabecalho(mesa);
        if (!c)
            throw ErroVuvavir(QStringLiteral("mesa %1 aberta e encerrada em outra estação").arg(mesa));
        return {mesa, ChegadaMesa::AbertaEmOutra, c->codFuncionario};
    }

    std::optional<CabecalhoMesa> cabecalho(int mesa)
    {
        return m_modulo.Conexao().executar([mesa](ConexaoBanco &c) { return lerCabecalhoMesa(c, mesa); });
    }

    Chegada irPara(int mesa)
    {
        Chegada c = chegar(mesa);
        // The window looks again at a table of the map after the dialogs
        // (another station may have closed it meanwhile).
        if (mesa <= MapaMesas::kLimiteBotoes && !cabecalho(mesa))
            c = chegar(mesa);
        return c;
    }

    // "Gravar": the item stored and committed, its ticket read back and
    // handed to the printing service.
    void gravar(int k, int mesa)
    {
        const ProdutoCarga &p = kProdutos[(k + m_indice) % kNumProdutos];
        ItemGravado g;
        g.mesa = mesa;
        g.etiqueta = etiquetaDoItem(m_indice, k);
        g.codProduto = QString::fromLatin1(p.codigo);
        g.qtde = 1 + k % 3;
        g.cozinha = p.impAlvo && qstrcmp(p.impAlvo, "1") == 0;
        ItemNovo item;
        item.codMesa = mesa;
        item.codProduto = g.codProduto;
        item.qtde = g.qtde;
        item.unitario = p.preco;
        item.total = g.qtde * p.preco;
        item.produto = g.etiqueta + QLatin1Char(' ') + QString::fromUtf8(p.nome);
        const qsizetype indice = m_rel.itens.size();

        const qint64 espera0 = esperaPorCpu();
        QElapsedTimer t;
        t.start();
        // As the window does: the ticket settled before the insert.
        GravacaoConsumo::Ticket ticket = m_gravacao.prepararTicket(textoMesa(mesa), item);
        const qint64 nsAntes = t.nsecsElapsed();
        g.codigo = m_gravacao.gravar(item);
        g.nsInsert = t.nsecsElapsed() - nsAntes;
        g.nsTicket = nsAntes;
        // The item is recorded: whatever happens to its ticket, it is listed.
        ++m_pendentes;
        m_impressao.imprimir(std::move(ticket.documento), ticket.destino, [this, indice](const ResultadoImpressao &r) {
            ItemGravado &i = m_rel.itens[indice];
            i.retornou = true;
            i.impressao = r;
            --m_pendentes;
            m_rel.nsUltimoRetorno = nsEntre(m_inicio, std::chrono::steady_clock::now());
        });
        g.nsGravar = t.nsecsElapsed();
        g.nsEsperaCpu = esperaPorCpu() - espera0;
        m_rel.itens.append(g); // before any answer: those come from the event loop
    }

    // Waits for the next item's moment, taking the tickets' answers meanwhile.
    void esperarAte(Instante quando)
    {
        const qint64 us = std::chrono::duration_cast<std::chrono::microseconds>(quando - std::chrono::steady_clock::now()).count();
        if (us <= 0)
            return;
        QEventLoop laco;
        QTimer::singleShot(int((us + 999) / 1000), Qt::PreciseTimer, &laco, &QEventLoop::quit);
        laco.exec();
    }

    const PlanoCarga &m_plano;
    const int m_indice;
    const int m_itens;
    TfrmModulo &m_modulo;
    ServicoImpressao &m_impressao;
    Relogio m_relogio;
    GravacaoConsumo m_gravacao;
    RelatorioEstacao &m_rel;
    Instante m_inicio;
    int m_pendentes = 0;
};

// The thread of station indice: its own connections, made and closed here
// (Qt ties a connection to the thread that opened it).
void rodarEstacao(const PlanoCarga &plano, int indice, int itens, const QString &pdv, Largada &largada,
                  RelatorioEstacao &rel)
{
    bool largou = false;
    try {
        OpcoesBanco opcoes;
        opcoes.pdv = configDeEndereco(QStringLiteral("sqlite:") + pdv);
        opcoes.loja = lojaDaEstacao(plano, indice);
        TfrmModulo modulo(opcoes);
        modulo.DataModuleCreate();
        ServicoImpressao impressao(QStringLiteral("pdf:") + rel.pastaCaixa,
                                   plano.escritor ? plano.escritor : ServicoImpressao::Escritor(imprimirNoDestino));
        Estacao estacao(plano, indice, itens, modulo, impressao, rel);
        estacao.aquecer();
        largou = true;
        largada.pronta();
        estacao.rodar(largada.inicio);
    } catch (const std::exception &e) {
        rel.erro = QString::fromUtf8(e.what());
        if (!largou)
            largada.pronta();
    }
}

// One station of the mixed run.
class EstacaoMista
{
public:
    EstacaoMista(const PlanoMisto &plano, int indice, TfrmModulo &modulo, RelatorioMisto &relatorio)
        : m_plano(plano), m_modulo(modulo), m_rel(relatorio), m_aleatorio(plano.semente * 7919u + quint32(indice)),
          m_funcionario(atendenteDaEstacao(indice + 1))
    {
    }

    void rodar(Instante inicio, Instante fim)
    {
        m_inicio = inicio;
        m_ultimaResposta = inicio;
        m_rel.noInicial = loja().noEmUso();
        try {
            Instante anterior = inicio;
            while (std::chrono::steady_clock::now() < fim) {
                const int sorteio = int(m_aleatorio.bounded(10));
                try {
                    if (sorteio < 5)
                        gravar();
                    else if (sorteio < 6)
                        cancelar();
                    else
                        transferir();
                } catch (const ErroBanco &e) {
                    // Undone by the engine once its runs again were used up
                    // (a transaction caught in a cluster's pause, then beaten
                    // by another node's): nothing of it is in, and the waiter,
                    // shown the error, goes on.
                    if (!m_plano.atravessarQuedas || !e.conflito())
                        throw;
                    ++m_rel.desfeitas;
                }
                const Instante agora = std::chrono::steady_clock::now();
                m_rel.nsFins.append(nsEntre(inicio, agora));
                if (nsEntre(anterior, agora) > m_rel.nsMaiorParada) {
                    m_rel.nsMaiorParada = nsEntre(anterior, agora);
                    m_rel.nsFimMaiorParada = nsEntre(inicio, agora);
                }
                anterior = agora;
            }
        } catch (const std::exception &e) {
            m_rel.erro = QString::fromUtf8(e.what());
        }
        m_rel.noFinal = loja().noEmUso();
    }

private:
    // A station with no answer from any node for this long gives up.
    static constexpr std::chrono::seconds kSemBancoNoMaximo{60};

    CanalBanco &loja() { return m_modulo.Conexao(); }
    int mesaAleatoria() { return 1 + int(m_aleatorio.bounded(m_plano.mesas)); }
    qint64 nsAgora() const { return nsEntre(m_inicio, std::chrono::steady_clock::now()); }

    template<typename F>
    auto chamar(F trabalho)
    {
        auto r = loja().executar(std::move(trabalho));
        m_ultimaResposta = std::chrono::steady_clock::now();
        return r;
    }

    // After a call that found the connection gone: waits, letting the
    // channel's probe run on this thread, until it reaches a node again.
    // Called from the catch block, whose error is thrown on when the plan
    // wants the station to stop there. Giving up is no ErroVuvavir: that
    // would pass for the store's refusal.
    void esperarVolta(const ErroConexao &e)
    {
        if (!m_plano.atravessarQuedas)
            throw;
        ++m_rel.quedas;
        m_rel.incertas += e.incerto() ? 1 : 0;
        while (!loja().disponivel()) {
            if (std::chrono::steady_clock::now() - m_ultimaResposta > kSemBancoNoMaximo)
                throw std::runtime_error(
                    QStringLiteral("nenhum nó respondeu em %1 s: %2").arg(kSemBancoNoMaximo.count()).arg(e.detalhe()).toStdString());
            QEventLoop laco;
            QTimer::singleShot(50, &laco, &QEventLoop::quit);
            laco.exec();
        }
    }

    // A read: asked again once the channel is back.
    template<typename F>
    auto ler(F trabalho)
    {
        while (true) {
            try {
                return chamar(trabalho);
            } catch (const ErroConexao &e) {
                esperarVolta(e);
            }
        }
    }

    // The order-pad command: an open number is selected as it is, a free
    // one opened for the station's attendant.
    void chegar(int mesa)
    {
        while (true) {
            if (ler([mesa](ConexaoBanco &c) { return lerCabecalhoMesa(c, mesa); }))
                return;
            try {
                const bool aberta = chamar([mesa, agora = QDateTime::currentDateTime(), funcionario = m_funcionario](ConexaoBanco &c) {
                    return MesasStore(c).abrirSeLivreEmTransacao(mesa, agora, funcionario);
                });
                m_rel.aberturas += aberta ? 1 : 0;
                return;
            } catch (const ErroConexao &e) {
                // Opened or not, its header says whether it is open now.
                esperarVolta(e);
            }
        }
    }

    void anotarGravado(const QVariant &codigo, const ItemNovo &item)
    {
        m_rel.gravados.append({codigo.toLongLong(), item.total, item.codMesa, nsAgora()});
        ++m_rel.gravacoes;
    }

    // As "Gravar" sends an item: with its mark, through the same store code.
    void gravar()
    {
        const int mesa = mesaAleatoria();
        chegar(mesa);
        const ProdutoCarga &p = kProdutos[m_aleatorio.bounded(kNumProdutos)];
        Lancamento l;
        l.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        l.rotulo = textoMesa(mesa);
        l.momento = QDateTime::currentDateTime();
        l.estacao = QStringLiteral("misto_%1").arg(m_rel.estacao);
        ItemNovo &item = l.item;
        item.codMesa = mesa;
        item.codProduto = QString::fromLatin1(p.codigo);
        item.qtde = 1 + int(m_aleatorio.bounded(3));
        item.unitario = p.preco;
        item.total = item.qtde * p.preco;
        item.produto = QStringLiteral("M%1-%2 %3").arg(m_rel.estacao).arg(m_rel.gravados.size()).arg(QString::fromUtf8(p.nome));
        const auto marcado = [id = l.id](ConexaoBanco &c) { return LancamentosStore(c).itemMarcado(id); };
        try {
            while (true) {
                try {
                    const ResultadoLancamento r = chamar([l](ConexaoBanco &c) {
                        return repetirEmConflito(c, [&] {
                            Transacao tx(c);
                            ResultadoLancamento feito = LancamentosStore(c).lancar(l, LancamentosStore::SeEncerrada::Recusar);
                            tx.commit();
                            return feito;
                        });
                    });
                    if (r.estado == ResultadoLancamento::Estado::JaEstava)
                        anotarGravado(ler(marcado).value_or(QVariant()), item);
                    else
                        anotarGravado(r.codigo, item);
                    return;
                } catch (const ErroConexao &e) {
                    esperarVolta(e);
                    // The lost answer's item is in exactly when its mark is.
                    if (const std::optional<QVariant> codigo = ler(marcado)) {
                        ++m_rel.gravadosPelaMarca;
                        anotarGravado(*codigo, item);
                        return;
                    }
                    // Not in: sent again under the same mark.
                    ++m_rel.reenviados;
                }
            }
        } catch (const ErroBanco &) {
            throw;
        } catch (const ErroVuvavir &) {
            ++m_rel.recusados; // closed by another station after our look: nothing written
        }
    }

    // The review a station has open: read when it opens, then acted on
    // as it is (other stations change the table meanwhile), the way the
    // window keeps its grid between actions.
    void revisar(bool abrirOutra)
    {
        if (abrirOutra || m_mesaRevisao == 0) {
            m_mesaRevisao = mesaAleatoria();
            m_lista = itens(m_mesaRevisao);
        }
    }

    QList<ItemConsumo> itens(int mesa)
    {
        return ler([mesa](ConexaoBanco &c) { return ConsumoStore(c).itens(mesa); });
    }

    // Up to three of the listed live items, marked at random; or every one
    // ("Marcar Todos").
    QList<qint64> marcar()
    {
        QList<qint64> vivos;
        for (const ItemConsumo &i : std::as_const(m_lista)) {
            if (i.cancelado == 0)
                vivos.append(i.codigo);
        }
        if (m_aleatorio.bounded(4) == 0)
            return vivos;
        QList<qint64> marcados;
        const int quantos = std::min(int(vivos.size()), 1 + int(m_aleatorio.bounded(3)));
        for (int k = 0; k < quantos; ++k)
            marcados.append(vivos.takeAt(m_aleatorio.bounded(int(vivos.size()))));
        return marcados;
    }

    double totalListado(qint64 codigo) const
    {
        for (const ItemConsumo &i : m_lista) {
            if (i.codigo == codigo)
                return i.total;
        }
        return 0;
    }

    void cancelar()
    {
        revisar(m_aleatorio.bounded(3) == 0);
        const QList<qint64> marcados = marcar();
        if (marcados.isEmpty())
            return;
        QList<qint64> feitos;
        try {
            feitos = chamar([mesa = m_mesaRevisao, marcados](ConexaoBanco &c) { return ConsumoStore(c).cancelar(mesa, marcados); });
        } catch (const ErroConexao &e) {
            esperarVolta(e);
            // A cancelled item stays cancelled on its table: those of the
            // marked found so may be ours, or another station's.
            m_lista = itens(m_mesaRevisao);
            for (const ItemConsumo &i : std::as_const(m_lista)) {
                if (i.cancelado != 0 && marcados.contains(i.codigo))
                    m_rel.canceladosTalvez.append({i.codigo, i.total, m_mesaRevisao, nsAgora()});
            }
            ++m_rel.cancelamentos;
            return;
        }
        for (qint64 codigo : feitos)
            m_rel.cancelados.append({codigo, totalListado(codigo), m_mesaRevisao, nsAgora()});
        ++m_rel.cancelamentos;
        if (feitos.size() < marcados.size()) {
            // Some had changed at another station: the review reads the table again.
            m_rel.jaMudados += int(marcados.size() - feitos.size());
            m_lista = itens(m_mesaRevisao);
            return;
        }
        for (ItemConsumo &i : m_lista) {
            if (feitos.contains(i.codigo))
                i.cancelado = 1;
        }
    }

    void transferir()
    {
        revisar(m_aleatorio.bounded(3) == 0);
        const QList<qint64> marcados = marcar();
        if (marcados.isEmpty())
            return;
        const int origem = m_mesaRevisao;
        int destino = mesaAleatoria();
        if (destino == origem)
            destino = origem % m_plano.mesas + 1;
        const Transferencia pedido{origem, destino, marcados, QDateTime::currentDateTime()};
        ResultadoTransferencia r;
        try {
            r = chamar([pedido](ConexaoBanco &c) { return ConsumoStore(c).transferir(pedido); });
        } catch (const ErroConexao &e) {
            esperarVolta(e);
            // Moved or not (one transaction), each item is under one of the
            // two numbers unless another station changed it since, and the
            // source is closed only when nothing is left under it: the
            // review opens again on a table read now.
            ++m_rel.transferencias;
            m_mesaRevisao = 0;
            return;
        }
        m_rel.movidos += int(r.movidos.size());
        m_rel.jaMudados += int(marcados.size() - r.movidos.size());
        m_rel.aberturas += r.destinoAberto ? 1 : 0;
        m_rel.encerradas += r.origemEncerrada ? 1 : 0;
        ++m_rel.transferencias;
        m_lista = r.restantes;
        if (r.origemEncerrada)
            m_mesaRevisao = 0; // the review closes with its table
    }

    const PlanoMisto &m_plano;
    TfrmModulo &m_modulo;
    RelatorioMisto &m_rel;
    QRandomGenerator m_aleatorio;
    QString m_funcionario;
    Instante m_inicio;
    Instante m_ultimaResposta;
    int m_mesaRevisao = 0;
    QList<ItemConsumo> m_lista;
};

void rodarEstacaoMista(const PlanoMisto &plano, int indice, const QString &pdv, Largada &largada, RelatorioMisto &rel)
{
    bool largou = false;
    try {
        OpcoesBanco opcoes;
        opcoes.pdv = configDeEndereco(QStringLiteral("sqlite:") + pdv);
        opcoes.loja = lojaDaEstacao(plano, indice);
        TfrmModulo modulo(opcoes);
        modulo.DataModuleCreate();
        EstacaoMista estacao(plano, indice, modulo, rel);
        modulo.Conexao().executar([](ConexaoBanco &) {}); // opens it
        largou = true;
        largada.pronta();
        estacao.rodar(largada.inicio, largada.inicio + std::chrono::milliseconds(qint64(plano.segundos * 1000)));
    } catch (const std::exception &e) {
        rel.erro = QString::fromUtf8(e.what());
        if (!largou)
            largada.pronta();
    }
}

// A cancellation whose answer was lost may have cancelled the marked items
// found cancelled afterwards. An item is cancelled once (the update needs
// it live), so each counts for a station whose cancellation said it did
// it, or else for one whose answer was lost.
void atribuirCanceladosTalvez(QList<RelatorioMisto> &estacoes)
{
    QSet<qint64> atribuidos;
    for (const RelatorioMisto &e : std::as_const(estacoes)) {
        for (const ItemMisto &i : e.cancelados)
            atribuidos.insert(i.codigo);
    }
    for (RelatorioMisto &e : estacoes) {
        for (const ItemMisto &i : std::as_const(e.canceladosTalvez)) {
            if (atribuidos.contains(i.codigo))
                continue;
            atribuidos.insert(i.codigo);
            e.cancelados.append(i);
            ++e.canceladosPelaLeitura;
        }
    }
}

} // namespace

ParadaMisto paradaEm(const RelatorioMisto &estacao, qint64 ns)
{
    constexpr qint64 kJanela = 500'000'000;
    ParadaMisto maior;
    qint64 anterior = 0;
    for (qint64 fim : estacao.nsFins) {
        if (anterior <= ns + kJanela && fim >= ns && fim - anterior > maior.ns())
            maior = {anterior, fim};
        anterior = fim;
    }
    return maior;
}

int ResultadoMisto::operacoes() const
{
    int n = 0;
    for (const RelatorioMisto &e : estacoes)
        n += e.gravacoes + e.cancelamentos + e.transferencias;
    return n;
}

ResultadoMisto executarMisto(const PlanoMisto &plano)
{
    ConexaoBanco primeira(nomeUnico("misto_loja"));
    primeira.definirConfig(plano.loja);
    primeira.abrir();

    ResultadoMisto resultado;
    QStringList pdvs;
    for (int i = 0; i < plano.estacoes; ++i) {
        RelatorioMisto rel;
        rel.estacao = i + 1;
        const QDir pasta(QDir(plano.pasta).filePath(QStringLiteral("misto_%1").arg(i + 1, 2, 10, QLatin1Char('0'))));
        QDir().mkpath(pasta.path());
        pdvs.append(pasta.filePath(QStringLiteral("pdv.db")));
        prepararPdv(pdvs.last(), pasta.filePath(QStringLiteral("cozinha")));
        resultado.estacoes.append(rel);
    }
    Largada largada(plano.estacoes);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < plano.estacoes; ++i) {
        RelatorioMisto *rel = &resultado.estacoes[i];
        const QString pdv = pdvs.at(i);
        threads.emplace_back(QThread::create([&plano, i, pdv, &largada, rel] { rodarEstacaoMista(plano, i, pdv, largada, *rel); }));
        threads.back()->setObjectName(QStringLiteral("misto_%1").arg(i + 1));
        threads.back()->start();
    }
    largada.prontas.wait();
    largada.inicio = std::chrono::steady_clock::now();
    largada.sinal.count_down();
    if (plano.evento) {
        std::this_thread::sleep_until(largada.inicio + std::chrono::milliseconds(qint64(plano.segundosAteEvento * 1000)));
        resultado.nsEvento = nsEntre(largada.inicio, std::chrono::steady_clock::now());
        plano.evento();
        resultado.nsFimEvento = nsEntre(largada.inicio, std::chrono::steady_clock::now());
    }
    for (const auto &t : threads)
        t->wait();
    resultado.nsDuracao = nsEntre(largada.inicio, std::chrono::steady_clock::now());
    atribuirCanceladosTalvez(resultado.estacoes);
    return resultado;
}

QList<ConfigConexao> espalharPelosNos(const ConfigConexao &loja)
{
    const QStringList nos = nosDoServidor(loja.valor(QStringLiteral("Server")));
    QList<ConfigConexao> configs;
    if (nos.size() < 2)
        return configs;
    for (qsizetype n = 0; n < nos.size(); ++n) {
        ConfigConexao c = loja;
        c.definir(QStringLiteral("Server"), (nos.mid(n) + nos.mid(0, n)).join(QLatin1Char(',')));
        configs.append(c);
    }
    return configs;
}

int ResultadoCarga::itens() const
{
    int n = 0;
    for (const RelatorioEstacao &e : estacoes)
        n += int(e.itens.size());
    return n;
}

QList<double> ResultadoCarga::ms(qint64 ItemGravado::*parte, int descartar) const
{
    QList<double> r;
    for (const RelatorioEstacao &e : estacoes) {
        for (qsizetype i = descartar; i < e.itens.size(); ++i)
            r.append(double(e.itens.at(i).*parte) / 1e6);
    }
    return r;
}

int numeroDaSequencia(int j)
{
    return j % 4 == 3 ? MapaMesas::kLimiteBotoes + 1 + j : 1 + j;
}

int numeroDoItem(const PlanoCarga &plano, int estacao, int k)
{
    return numeroDaSequencia(k / std::max(1, plano.itensPorMesa) + estacao % 2);
}

QString etiquetaDoItem(int estacao, int k)
{
    return QStringLiteral("E%1-%2").arg(estacao + 1, 2, 10, QLatin1Char('0')).arg(k, 4, 10, QLatin1Char('0'));
}

QString atendenteDaEstacao(int estacao)
{
    return QStringLiteral("%1").arg(estacao, 6, 10, QLatin1Char('0'));
}

void prepararLoja(ConexaoBanco &loja, int maxEstacoes)
{
    for (int e = 1; e <= maxEstacoes; ++e) {
        (Consulta(loja, QStringLiteral("insert into c000008 (codigo, nome, f_vendedor) values (?, ?, 1)"))
         << atendenteDaEstacao(e) << QStringLiteral("GARÇOM %1").arg(e, 2, 10, QLatin1Char('0')))
            .executar();
    }
    for (const ProdutoCarga &p : kProdutos) {
        (Consulta(loja, QStringLiteral("insert into c000025 (codigo, codbarra, produto, unidade, precovenda) values (?, ?, ?, 'UN', ?)"))
         << QString::fromLatin1(p.codigo) << QStringLiteral("789") + QString::fromLatin1(p.codigo)
         << QString::fromUtf8(p.nome) << p.preco)
            .executar();
    }
    loja.commit();
}

void limparMovimento(ConexaoBanco &loja)
{
    Consulta(loja, QStringLiteral("delete from vuvavir_lancamento")).executar();
    Consulta(loja, QStringLiteral("delete from r000002")).executar();
    Consulta(loja, QStringLiteral("delete from r000001")).executar();
    loja.commit();
}

ResultadoCarga executarCarga(const PlanoCarga &plano)
{
    // The store's client library is set up by the first connection of the
    // process, not safely from several threads at once: one opened here
    // first, and kept until the stations are done.
    ConexaoBanco primeira(nomeUnico("carga_loja"));
    primeira.definirConfig(plano.loja);
    primeira.abrir();

    ResultadoCarga resultado;
    QStringList pdvs;
    for (int i = 0; i < plano.estacoes; ++i) {
        RelatorioEstacao rel;
        rel.estacao = i + 1;
        rel.codFuncionario = atendenteDaEstacao(i + 1);
        const QDir pasta(QDir(plano.pasta).filePath(QStringLiteral("estacao_%1").arg(i + 1, 2, 10, QLatin1Char('0'))));
        QDir().mkpath(pasta.path());
        rel.pastaCozinha = plano.pastaCozinhaComum.isEmpty() ? pasta.filePath(QStringLiteral("cozinha")) : plano.pastaCozinhaComum;
        rel.pastaCaixa = pasta.filePath(QStringLiteral("caixa"));
        pdvs.append(pasta.filePath(QStringLiteral("pdv.db")));
        prepararPdv(pdvs.last(), rel.pastaCozinha);
        resultado.estacoes.append(rel);
    }

    Largada largada(plano.estacoes);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < plano.estacoes; ++i) {
        const int itens = plano.itens / plano.estacoes + (i < plano.itens % plano.estacoes ? 1 : 0);
        RelatorioEstacao *rel = &resultado.estacoes[i];
        const QString pdv = pdvs.at(i);
        threads.emplace_back(QThread::create([&plano, i, itens, pdv, &largada, rel] { rodarEstacao(plano, i, itens, pdv, largada, *rel); }));
        threads.back()->setObjectName(QStringLiteral("estacao_%1").arg(i + 1));
        threads.back()->start();
    }
    largada.prontas.wait();
    largada.inicio = std::chrono::steady_clock::now();
    largada.sinal.count_down();
    for (const auto &t : threads)
        t->wait();

    for (const RelatorioEstacao &e : std::as_const(resultado.estacoes)) {
        resultado.nsGravando = std::max(resultado.nsGravando, e.nsUltimoGravar);
        resultado.nsAteImpresso = std::max(resultado.nsAteImpresso, e.nsUltimoRetorno);
    }
    return resultado;
}

double percentil(QList<double> valores, double p)
{
    if (valores.isEmpty())
        return 0;
    std::sort(valores.begin(), valores.end());
    const qsizetype posicao = qsizetype(std::ceil(p * double(valores.size())));
    return valores.at(std::clamp<qsizetype>(posicao - 1, 0, valores.size() - 1));
}
