#pragma once

#include "cabecalho_mesa.h"
#include "catalogo_memoria.h"
#include "consumo_store.h"
#include "erros.h"
#include "funcionarios_store.h"
#include "lancamento.h"
#include "parametros_store.h"
#include "produtos_store.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CanalBanco;
class DiarioLancamentos;
class EnvioLancamentos;
class ThreadTrabalho;

// The store as the windows see it: every method runs its work on the right
// database's channel (the main store, or the point-of-sale database) and
// returns plain values, or throws ErroConexao (out of reach), ErroBanco or
// ErroVuvavir (a refusal to show as it is). Windows never see a connection,
// a statement or a thread.
//
// With the station's journal on, the store may be out of reach and the
// service goes on: the map keeps its last reading, open numbers show their
// last header, numbers are opened here, products and attendants come from
// the station's copy of the catalogue, and "Gravar" keeps items in the
// journal until EnvioLancamentos sends them. What needs the store's truth
// (the review, cancelling, moving, the partial bill) says so and changes
// nothing.
class Loja : public QObject
{
    Q_OBJECT

public:
    Loja(CanalBanco &loja, CanalBanco &pdv, QObject *parent = nullptr);
    ~Loja() override;

    CanalBanco &canalLoja() const { return m_loja; }
    CanalBanco &canalPdv() const { return m_pdv; }

    // Keeps items in the journal in pasta (DiarioLancamentos::pastaPadrao()
    // for the program). Without it, with the store out nothing is recorded
    // ([Offline] Habilitado=0).
    void usarDiario(const QString &pasta);
    // The copy of the catalogue and staff, an SQLite file (empty: none).
    void definirCopia(QString arquivo) { m_arquivoCopia = std::move(arquivo); }
    // Once the connections are up: what the store offers (the marks' table,
    // the note's width), the copy refreshed, items left in the journal by
    // an earlier run sent.
    void iniciar();

    // The main store is out of reach and the station records into its
    // journal meanwhile.
    bool foraDoAr() const;
    // A call to the store is out (a timer's tick skips its turn).
    bool ocupada() const;
    // Items are kept in the journal (and only then may the store be out).
    bool guardaItens() const { return m_diario && m_marcas; }
    DiarioLancamentos *diario() const { return m_diario.get(); }
    EnvioLancamentos &envio() { return *m_envio; }
    int itensGuardados() const;

    // Opens the main store's connection (start-up), throwing what it met.
    void conectar();
    void esvaziarApoio();

    // Tables and order pads.
    int qtMesas();
    QList<int> numerosAbertos();
    std::optional<CabecalhoMesa> cabecalho(int numero);
    // Opens the number for the attendant at momento unless it is open;
    // true when this call opened it.
    bool abrirNumero(int numero, const QDateTime &momento, const QString &codFuncionario, const QString &nomeFuncionario);
    int contarItens(int numero);
    bool encerrarSeVazia(int numero);

    // Products: the lookup window's search (ProdutosStore::buscar), one code,
    // and what the waiter typed in the entry line (a code wins over a
    // barcode, a barcode over a name; with the search mode it came from).
    QList<Produto> buscarProdutos(int modo, const QString &texto);
    QList<Produto> produtosPorCodigo(const QString &codigo);
    std::pair<QList<Produto>, int> produtosDigitados(const QString &texto, int modoCodigo, int modoBarras, int modoNome);
    int larguraObservacao();

    // Staff.
    QList<Funcionario> atendentes();
    std::optional<Funcionario> funcionario(const QString &codigo);

    // The consumption review: the store's truth only.
    QList<ItemConsumo> itensConsumo(int numero);
    QList<qint64> cancelarItens(int numero, const QList<qint64> &codigos);
    ResultadoTransferencia transferir(const Transferencia &t);
    QList<ItemParcial> contaParcial(int numero);

    // Point-of-sale database.
    bool supervisorValido(int senha);
    // The printer target of a product's ticket ("1": the kitchen's); the
    // last answer when that database does not answer.
    QString impressoraAlvo(const QString &codProduto);

    // "Gravar": where the item went.
    enum class Destino { NaLoja, NoDiario };
    struct Gravacao
    {
        Destino destino = Destino::NaLoja;
        QVariant codigo; // r000002.codigo, when the store has it and told it
    };
    // Keeps l in the journal (when on), then records it in the store with
    // its mark; antesDoCommit runs once, on the calling thread, while the
    // store works (or at once when the item stays in the journal). A store
    // out of reach, or one whose answer never came, leaves it in the
    // journal: it is sent by itself, exactly once. A refusal (the number
    // closed elsewhere, a note too long) throws and keeps nothing.
    Gravacao gravar(Lancamento &l, const std::function<void()> &antesDoCommit = {});

    // Reads the catalogue and staff into the station's copy when they
    // changed (slow timer, and whenever the store is back).
    void atualizarCopia();
    bool temCopia() const { return m_catalogo != nullptr; }

    // "... precisa do banco da loja; ...": thrown by what needs the store
    // while it is out.
    static QString textoPrecisaDoBanco(const QString &oQue);
    // Throws it while the store is out and items go to the journal.
    void exigirBanco(const QString &oQue) const;

Q_SIGNALS:
    void guardadosMudou(int quantidade);

private:
    struct Abertura
    {
        QString codFuncionario;
        QString nomeFuncionario;
        QDateTime momento;
    };
    double totalGuardado(int numero) const;
    QList<int> comAsAbertasAqui(QList<int> abertos) const;
    bool usarCopia() const;
    const CatalogoNaMemoria &catalogo() const;
    // Asks the store, or the station's copy while the store is out; a call
    // that finds the store gone (the first one after it went silent, at its
    // time limit) is answered from the copy as well, not with an error.
    template <typename DaLoja, typename DaCopia>
    auto lojaOuCopia(DaLoja &&daLoja, DaCopia &&daCopia)
    {
        if (!usarCopia()) {
            try {
                return daLoja();
            } catch (const ErroConexao &) {
                if (!usarCopia())
                    throw;
            }
        }
        return daCopia();
    }

    CanalBanco &m_loja;
    CanalBanco &m_pdv;
    std::unique_ptr<DiarioLancamentos> m_diario;
    bool m_marcas = false;
    QString m_arquivoCopia;
    std::unique_ptr<EnvioLancamentos> m_envio;
    // The journal's and the outbox's synced writes of an item recorded
    // online, while the store takes it: the window keeps painting through
    // them as through the store's round trips.
    std::unique_ptr<ThreadTrabalho> m_disco;

    // The last readings, for the time the store is out.
    QList<int> m_abertos;
    QHash<int, CabecalhoMesa> m_cabecalhos;
    QHash<int, Abertura> m_abertasAqui; // opened while the store was out
    QHash<QString, QString> m_alvos;    // product -> printer target
    std::optional<int> m_largura;
    std::shared_ptr<const CatalogoNaMemoria> m_catalogo;
    QList<Funcionario> m_funcionarios; // the copy's, with f_vendedor
    QList<Funcionario> m_atendentes;
};
