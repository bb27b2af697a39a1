#include "loja.h"

#include "adm_store.h"
#include "apoio_store.h"
#include "canal_banco.h"
#include "conexao.h"
#include "conversoes.h"
#include "copia_catalogo.h"
#include "diario_lancamentos.h"
#include "endereco_banco.h"
#include "envio_lancamentos.h"
#include "erros.h"
#include "estoque_store.h"
#include "itens_store.h"
#include "mesas_store.h"
#include "registro.h"
#include "repeticao.h"
#include "tabelas_terminal.h"
#include "thread_trabalho.h"

#include <QAtomicInt>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Opened by the disk worker once the ticket is in the outbox; the
// worker commits only after that, so a crash after the commit always finds
// the ticket, while the outbox's disk writes overlap the store's round trips.
class Portao
{
public:
    void abrir()
    {
        {
            const std::lock_guard trava(m_mutex);
            m_aberto = true;
        }
        m_abriu.notify_all();
    }
    // False when nobody opened it in time (the caller is gone).
    bool esperar(std::chrono::milliseconds limite)
    {
        std::unique_lock trava(m_mutex);
        return m_abriu.wait_for(trava, limite, [this] { return m_aberto; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_abriu;
    bool m_aberto = false;
};

// What the refresh of the copy brings back to the window's thread.
struct CopiaLida
{
    std::shared_ptr<const CatalogoNaMemoria> catalogo;
    QList<Funcionario> todos;
    QList<Funcionario> atendentes;
};

CopiaLida lerCopia(ConexaoBanco &copia)
{
    CopiaLida lida;
    lida.catalogo = std::make_shared<const CatalogoNaMemoria>(CatalogoNaMemoria::carregar(copia));
    lida.todos = FuncionariosStore(copia).todos();
    lida.atendentes = FuncionariosStore(copia).atendentes();
    return lida;
}

// The copy as the last run left it on disk, for a start whose refresh
// did not reach the store; nullopt when there is none to read.
std::optional<CopiaLida> lerCopiaGuardada(const QString &arquivo)
{
    if (arquivo.isEmpty() || !QFile::exists(arquivo))
        return std::nullopt;
    static QAtomicInt serie;
    ConexaoBanco copia(QStringLiteral("copia_guardada_%1").arg(serie.fetchAndAddRelaxed(1)));
    copia.definirConfig(configDeEndereco(QStringLiteral("sqlite:") + arquivo));
    if (!CopiaCatalogo::preenchida(copia))
        return std::nullopt;
    return lerCopia(copia);
}

} // namespace

Loja::Loja(CanalBanco &loja, CanalBanco &pdv, QObject *parent)
    : QObject(parent), m_loja(loja), m_pdv(pdv)
{
}

Loja::~Loja() = default;

void Loja::usarDiario(const QString &pasta)
{
    m_envio.reset();
    m_diario = std::make_unique<DiarioLancamentos>(pasta);
    m_envio = std::make_unique<EnvioLancamentos>(m_loja, *m_diario);
    connect(m_envio.get(), &EnvioLancamentos::progresso, this, [this] { emit guardadosMudou(itensGuardados()); });
    connect(m_envio.get(), &EnvioLancamentos::concluido, this, [this] { emit guardadosMudou(itensGuardados()); });
}

void Loja::iniciar()
{
    const auto [marcas, largura] = m_loja.executar([](ConexaoBanco &c) {
        return std::pair{LancamentosStore(c).marcasDisponiveis(), ItensStore(c).larguraComplemento()};
    });
    // Without the marks' table the journal stays off (the log said why
    // once, when the table was looked up).
    m_marcas = marcas;
    m_largura = largura;
    if (!m_arquivoCopia.isEmpty()) {
        try {
            atualizarCopia();
        } catch (const ErroVuvavir &e) {
            qCWarning(lcConexao).noquote() << QStringLiteral("Cópia do catálogo desta estação não atualizada: %1").arg(e.texto());
        }
        // The store dropped during the refresh: the copy of the last run
        // still serves while it is out.
        if (!m_catalogo) {
            try {
                if (const std::optional<CopiaLida> lida = lerCopiaGuardada(m_arquivoCopia)) {
                    m_catalogo = lida->catalogo;
                    m_funcionarios = lida->todos;
                    m_atendentes = lida->atendentes;
                    qCInfo(lcConexao).noquote() << QStringLiteral("Cópia do catálogo desta estação lida do disco, como ficou no último "
                                                                  "acesso ao banco da loja.");
                }
            } catch (const ErroVuvavir &e) {
                qCWarning(lcConexao).noquote() << QStringLiteral("Cópia do catálogo desta estação não pôde ser lida: %1").arg(e.texto());
            }
        }
    }
    if (guardaItens()) {
        m_envio->iniciar();
        m_envio->enviar();
    }
}

bool Loja::foraDoAr() const
{
    return !m_loja.disponivel();
}

bool Loja::ocupada() const
{
    return m_loja.ocupado();
}

bool Loja::usarCopia() const
{
    return guardaItens() && foraDoAr();
}

int Loja::itensGuardados() const
{
    return m_diario ? m_diario->quantidade() : 0;
}

QString Loja::textoPrecisaDoBanco(const QString &oQue)
{
    return QStringLiteral("%1 precisa do banco da loja; os itens guardados nesta estação serão lançados quando a conexão voltar.")
        .arg(oQue);
}

void Loja::exigirBanco(const QString &oQue) const
{
    if (usarCopia())
        throw ErroVuvavir(textoPrecisaDoBanco(oQue));
}

void Loja::conectar()
{
    m_loja.executar([](ConexaoBanco &) {});
}

void Loja::esvaziarApoio()
{
    m_loja.executar([](ConexaoBanco &c) { ApoioStore(c).esvaziar(); });
}

int Loja::qtMesas()
{
    return m_pdv.executar([](ConexaoBanco &c) { return ParametrosStore(c).qtMesa(); });
}

QList<int> Loja::comAsAbertasAqui(QList<int> abertos) const
{
    for (auto i = m_abertasAqui.cbegin(); i != m_abertasAqui.cend(); ++i) {
        if (!abertos.contains(i.key()))
            abertos.append(i.key());
    }
    std::sort(abertos.begin(), abertos.end());
    return abertos;
}

QList<int> Loja::numerosAbertos()
{
    if (usarCopia())
        return comAsAbertasAqui(m_abertos);
    // The header of a number seen open for the first time is read with it:
    // while the store is out, a table is shown as it was last read.
    QSet<int> conhecidos;
    for (auto i = m_cabecalhos.cbegin(); i != m_cabecalhos.cend(); ++i)
        conhecidos.insert(i.key());
    const bool lerCabecalhos = m_diario != nullptr;
    auto [abertos, novos] = m_loja.executar([conhecidos, lerCabecalhos](ConexaoBanco &c) {
        std::pair<QList<int>, QList<CabecalhoMesa>> r{MesasStore(c).numerosAbertos(), {}};
        if (lerCabecalhos) {
            for (int n : std::as_const(r.first)) {
                if (!conhecidos.contains(n)) {
                    if (std::optional<CabecalhoMesa> cab = lerCabecalhoMesa(c, n))
                        r.second.append(*cab);
                }
            }
        }
        return r;
    });
    for (const CabecalhoMesa &cab : std::as_const(novos))
        m_cabecalhos.insert(cab.numero, cab);
    for (auto i = m_cabecalhos.begin(); i != m_cabecalhos.end();) {
        if (abertos.contains(i.key()))
            ++i;
        else
            i = m_cabecalhos.erase(i);
    }
    m_abertos = std::move(abertos);
    if (m_abertasAqui.isEmpty())
        return m_abertos;
    // A number opened here leaves this station's list once the store has it,
    // or once no item of it waits any more.
    const QSet<int> esperando = m_diario ? m_diario->mesas() : QSet<int>();
    for (auto i = m_abertasAqui.begin(); i != m_abertasAqui.end();) {
        if (!m_abertos.contains(i.key()) && !esperando.contains(i.key())) {
            // Opened here with nothing recorded yet: the opening itself goes
            // to the store (or joins one another station made).
            m_loja.executar([n = i.key(), a = *i](ConexaoBanco &c) {
                return MesasStore(c).abrirSeLivreEmTransacao(n, a.momento, a.codFuncionario);
            });
            m_abertos.append(i.key());
            std::sort(m_abertos.begin(), m_abertos.end());
        }
        if (m_abertos.contains(i.key()))
            i = m_abertasAqui.erase(i);
        else
            ++i;
    }
    // Numbers opened here whose items are still on their way.
    return comAsAbertasAqui(m_abertos);
}

double Loja::totalGuardado(int numero) const
{
    return m_diario ? m_diario->totalDaMesa(numero) : 0.0;
}

std::optional<CabecalhoMesa> Loja::cabecalho(int numero)
{
    if (!usarCopia()) {
        try {
            std::optional<CabecalhoMesa> lido = m_loja.executar([numero](ConexaoBanco &c) { return lerCabecalhoMesa(c, numero); });
            if (lido) {
                m_cabecalhos.insert(numero, *lido);
                m_abertasAqui.remove(numero);
                // Items still on their way count in the panel's total.
                if (guardaItens())
                    lido->total += totalGuardado(numero);
            } else {
                m_cabecalhos.remove(numero);
                // Opened here while the store was out, its items not sent
                // yet: still open for this station.
                if (!m_abertasAqui.contains(numero))
                    return lido;
            }
            if (lido)
                return lido;
        } catch (const ErroConexao &) {
            if (!usarCopia())
                throw;
        }
    }
    // From the last reading: the map showed it open, or it was opened here.
    CabecalhoMesa c;
    c.numero = numero;
    if (const auto aqui = m_abertasAqui.constFind(numero); aqui != m_abertasAqui.cend()) {
        c.codFuncionario = aqui->codFuncionario;
        c.nomeFuncionario = aqui->nomeFuncionario;
        c.data = aqui->momento.date().toString(QStringLiteral("dd/MM/yyyy"));
        c.hora = MesasStore::textoHora(aqui->momento.time());
    } else if (const auto lida = m_cabecalhos.constFind(numero); lida != m_cabecalhos.cend()) {
        c = *lida;
    } else if (!m_abertos.contains(numero)) {
        return std::nullopt;
    }
    c.total += totalGuardado(numero);
    return c;
}

bool Loja::abrirNumero(int numero, const QDateTime &momento, const QString &codFuncionario, const QString &nomeFuncionario)
{
    if (!usarCopia()) {
        try {
            // Looked up again and opened in one transaction: the store may
            // have no unique key on the number.
            return m_loja.executar([numero, momento, codFuncionario](ConexaoBanco &c) {
                return MesasStore(c).abrirSeLivreEmTransacao(numero, momento, codFuncionario);
            });
        } catch (const ErroConexao &) {
            if (!usarCopia())
                throw;
        }
    }
    // Opened here: the first item sent opens it in the store (or joins
    // an opening another station made meanwhile).
    if (m_abertasAqui.contains(numero) || m_abertos.contains(numero))
        return false;
    m_abertasAqui.insert(numero, Abertura{codFuncionario, nomeFuncionario, momento});
    return true;
}

int Loja::contarItens(int numero)
{
    exigirBanco(QStringLiteral("O cancelamento da mesa"));
    return m_loja.executar([numero](ConexaoBanco &c) { return ItensStore(c).contar(numero); });
}

bool Loja::encerrarSeVazia(int numero)
{
    exigirBanco(QStringLiteral("O cancelamento da mesa"));
    const bool encerrada = m_loja.executar([numero](ConexaoBanco &c) { return MesasStore(c).encerrarSeVazia(numero); });
    if (encerrada) {
        m_abertos.removeAll(numero);
        m_cabecalhos.remove(numero);
    }
    return encerrada;
}

const CatalogoNaMemoria &Loja::catalogo() const
{
    if (!m_catalogo)
        throw ErroVuvavir(QStringLiteral("Sem conexão com o banco da loja, e esta estação ainda não tem a cópia do catálogo: "
                                         "os produtos só podem ser procurados quando a conexão voltar."));
    return *m_catalogo;
}

QList<Produto> Loja::buscarProdutos(int modo, const QString &texto)
{
    return lojaOuCopia([&] { return m_loja.executar([modo, texto](ConexaoBanco &c) { return ProdutosStore(c).buscar(modo, texto); }); },
                       [&] { return catalogo().buscar(modo, texto); });
}

QList<Produto> Loja::produtosPorCodigo(const QString &codigo)
{
    return lojaOuCopia([&] { return m_loja.executar([codigo](ConexaoBanco &c) { return ProdutosStore(c).porCodigo(codigo); }); },
                       [&] { return catalogo().porCodigo(codigo); });
}

std::pair<QList<Produto>, int> Loja::produtosDigitados(const QString &texto, int modoCodigo, int modoBarras, int modoNome)
{
    const auto escolher = [=](auto &&porCodigo, auto &&porBarra, auto &&porNome) {
        QList<Produto> achados = porCodigo(zerarcodigo(texto, 6));
        if (!achados.isEmpty())
            return std::pair{achados, modoCodigo};
        achados = porBarra(texto);
        if (!achados.isEmpty())
            return std::pair{achados, modoBarras};
        achados = porNome(texto);
        return std::pair{achados, achados.size() > 1 ? modoNome : modoCodigo};
    };
    return lojaOuCopia(
        [&] {
            // One call to the store for the three searches.
            return m_loja.executar([escolher](ConexaoBanco &c) {
                ProdutosStore p(c);
                return escolher([&](const QString &t) { return p.porCodigo(t); }, [&](const QString &t) { return p.porCodBarra(t); },
                                [&](const QString &t) { return p.porNome(t); });
            });
        },
        [&] {
            const CatalogoNaMemoria &c = catalogo();
            return escolher([&](const QString &t) { return c.porCodigo(t); }, [&](const QString &t) { return c.porCodBarra(t); },
                            [&](const QString &t) { return c.porNome(t); });
        });
}

int Loja::larguraObservacao()
{
    return lojaOuCopia(
        [&] {
            m_largura = m_loja.executar([](ConexaoBanco &c) { return ItensStore(c).larguraComplemento(); });
            return *m_largura;
        },
        [&] { return m_largura.value_or(kLarguraComplementoPadrao); });
}

QList<Funcionario> Loja::atendentes()
{
    return lojaOuCopia([&] { return m_loja.executar([](ConexaoBanco &c) { return FuncionariosStore(c).atendentes(); }); },
                       [&] { return m_atendentes; });
}

std::optional<Funcionario> Loja::funcionario(const QString &codigo)
{
    return lojaOuCopia([&] { return m_loja.executar([codigo](ConexaoBanco &c) { return FuncionariosStore(c).porCodigo(codigo); }); },
                       [&]() -> std::optional<Funcionario> {
                           for (const Funcionario &f : std::as_const(m_funcionarios)) {
                               if (f.codigo.toUpper() == codigo)
                                   return f;
                           }
                           return std::nullopt;
                       });
}

QList<ItemConsumo> Loja::itensConsumo(int numero)
{
    exigirBanco(QStringLiteral("O consumo da mesa"));
    return m_loja.executar([numero](ConexaoBanco &c) { return ConsumoStore(c).itens(numero); });
}

QList<qint64> Loja::cancelarItens(int numero, const QList<qint64> &codigos)
{
    exigirBanco(QStringLiteral("O cancelamento de itens"));
    return m_loja.executar([numero, codigos](ConexaoBanco &c) { return ConsumoStore(c).cancelar(numero, codigos); });
}

ResultadoTransferencia Loja::transferir(const Transferencia &t)
{
    exigirBanco(QStringLiteral("A transferência"));
    return m_loja.executar([t](ConexaoBanco &c) { return ConsumoStore(c).transferir(t); });
}

QList<ItemParcial> Loja::contaParcial(int numero)
{
    exigirBanco(QStringLiteral("A conta parcial"));
    return m_loja.executar([numero](ConexaoBanco &c) { return ConsumoStore(c).contaParcial(numero); });
}

bool Loja::supervisorValido(int senha)
{
    return m_pdv.executar([senha](ConexaoBanco &c) { return AdmStore(c).supervisorValido(senha); });
}

QString Loja::impressoraAlvo(const QString &codProduto)
{
    try {
        const QString alvo = m_pdv.executar([codProduto](ConexaoBanco &c) { return EstoqueStore(c).impAlvo(codProduto); });
        m_alvos.insert(codProduto, alvo);
        return alvo;
    } catch (const ErroConexao &) {
        // An item kept in the journal still gets its ticket: to the printer
        // its product went to last time, else the default one.
        if (!guardaItens())
            throw;
        return m_alvos.value(codProduto);
    }
}

Loja::Gravacao Loja::gravar(Lancamento &l, const std::function<void()> &antesDoCommit)
{
    if (const auto aqui = m_abertasAqui.constFind(l.item.codMesa); aqui != m_abertasAqui.cend()) {
        l.funcionario = aqui->codFuncionario;
        l.abertaAqui = true;
        l.abertura = aqui->momento;
    }
    const bool comDiario = guardaItens();
    bool noDiario = false; // l is on the journal's disk
    QString erroDiario;
    bool jaRodou = false;
    // Runs once, on the disk worker while the store works (or on this
    // thread when the store is out): the item into the journal, then what
    // the caller does meanwhile (its ticket into the outbox).
    const auto antes = [&] {
        if (std::exchange(jaRodou, true))
            return;
        if (comDiario) {
            noDiario = m_diario->guardar(l, &erroDiario);
            if (!noDiario)
                qCWarning(lcPedidos).noquote() << QStringLiteral("O diário de itens desta estação não pôde ser escrito: %1").arg(erroDiario);
        }
        if (antesDoCommit)
            antesDoCommit();
    };
    const auto guardado = [&] {
        emit guardadosMudou(itensGuardados());
        return Gravacao{Destino::NoDiario, QVariant()};
    };

    if (comDiario) {
        DiarioLancamentos::identificar(l); // the mark's id, before the store sees it
        if (foraDoAr()) {
            antes();
            if (!noDiario)
                throw ErroVuvavir(QStringLiteral("Sem conexão com o banco da loja, e o item não pôde ser guardado nesta estação "
                                                 "(%1): o item não foi gravado.")
                                      .arg(erroDiario));
            return guardado();
        }
    } else {
        l.id.clear(); // no mark without a journal's entry to look it up
    }

    // The journal's and the outbox's disk writes overlap the store's round
    // trips; the commit waits for them, so a crash after the commit finds
    // both, and an item the store may hold is never only in memory.
    auto portao = std::make_shared<Portao>();
    const auto trabalho = [l, portao](ConexaoBanco &c) {
        return repetirEmConflito(c, [&] {
            Transacao tx(c);
            // A number opened here while the store was out is opened by its
            // first item to arrive.
            ResultadoLancamento r = LancamentosStore(c).lancar(
                l, l.abertaAqui ? LancamentosStore::SeEncerrada::Reabrir : LancamentosStore::SeEncerrada::Recusar);
            if (!portao->esperar(std::chrono::seconds(TempoLimiteBanco::segundos())))
                throw ErroVuvavir(QStringLiteral("O pedido da cozinha não ficou pronto a tempo: o item não foi gravado."));
            tx.commit();
            return r;
        });
    };
    // The disk writes go to the disk worker once the store has the work;
    // nothing here is left before they are done (they use this frame).
    QSemaphore discoFeito;
    bool naFila = false;
    const auto esperarDisco = [&] {
        if (std::exchange(naFila, false))
            discoFeito.acquire();
    };
    const auto aoSair = qScopeGuard(esperarDisco);
    ResultadoLancamento r;
    try {
        if (!m_disco)
            m_disco = std::make_unique<ThreadTrabalho>(QStringLiteral("disco dos itens"));
        r = m_loja.executarEnquanto(trabalho, [&] {
            naFila = true;
            m_disco->enfileirar([&antes, portao, &discoFeito] {
                try {
                    antes();
                } catch (...) {
                    qCWarning(lcPedidos) << "Falha ao guardar o item e o pedido da cozinha no disco desta estação.";
                }
                portao->abrir();
                discoFeito.release();
            });
        });
        esperarDisco();
    } catch (const ErroConexao &) {
        esperarDisco();
        // Out of reach, or an answer that never came: once in the journal,
        // its mark will say whether it is in.
        antes();
        if (noDiario)
            return guardado();
        throw;
    } catch (...) {
        esperarDisco();
        // Refused: not stored anywhere.
        if (noDiario)
            m_diario->remover(l);
        throw;
    }
    if (noDiario)
        m_diario->remover(l);
    if (auto c = m_cabecalhos.find(l.item.codMesa); c != m_cabecalhos.end())
        c->total += l.item.total;
    return Gravacao{Destino::NaLoja, r.codigo};
}

void Loja::atualizarCopia()
{
    if (m_arquivoCopia.isEmpty() || foraDoAr())
        return;
    const bool carregar = m_catalogo == nullptr;
    const std::optional<CopiaLida> lida = m_loja.executar([arquivo = m_arquivoCopia, carregar](ConexaoBanco &c) -> std::optional<CopiaLida> {
        static QAtomicInt serie;
        ConexaoBanco copia(QStringLiteral("copia_catalogo_%1").arg(serie.fetchAndAddRelaxed(1)));
        copia.definirConfig(configDeEndereco(QStringLiteral("sqlite:") + arquivo));
        CopiaCatalogo::preparar(copia);
        const CopiaCatalogo::Resultado r = CopiaCatalogo::atualizar(c, copia);
        if (!r.mudou && !carregar)
            return std::nullopt;
        if (r.mudou)
            qCInfo(lcConexao).noquote() << QStringLiteral("Cópia do catálogo desta estação atualizada: %1 produtos, %2 funcionários.")
                                               .arg(r.produtos)
                                               .arg(r.funcionarios);
        return lerCopia(copia);
    });
    if (!lida)
        return;
    m_catalogo = lida->catalogo;
    m_funcionarios = lida->todos;
    m_atendentes = lida->atendentes;
}
