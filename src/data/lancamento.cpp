/*
 * Carries one journal item into the store inside the caller's transaction, using
 * vuvavir_lancamento to tell which journal ids already arrived. lancar checks that mark, holds or
 * reopens the number through MesasStore, appends the row through ItensStore and then writes the
 * mark with the new key.
 */
#include "lancamento.h"

#include "conexao.h"
#include "consulta.h"
#include "erros.h"
#include "mesas_store.h"
#include "tabelas_terminal.h"

bool LancamentosStore::marcasDisponiveis()
{
    return TabelasDoTerminal::existe(m_loja, TabelasDoTerminal::lancamentos());
}

bool LancamentosStore::marcado(const QString &id)
{
    Consulta q(m_loja, QStringLiteral("select 1 from vuvavir_lancamento where id = ?"));
    (q << id).executar();
    return q.proxima();
}

std::optional<QVariant> LancamentosStore::itemMarcado(const QString &id)
{
    Consulta q(m_loja, QStringLiteral("select codigo_item from vuvavir_lancamento where id = ?"));
    (q << id).executar();
    if (!q.proxima())
        return std::nullopt;
    return q.valor(0);
}

QString LancamentosStore::textoEncerrada(int numero)
{
    // The number is padded to three digits, so 7 reads "Mesa/Vuvavir 007".
    return QStringLiteral("A Mesa/Vuvavir %1 foi encerrada em outra estação: o item não foi gravado.\n"
                          "Selecione a mesa de novo.")
        .arg(numero, 3, 10, QLatin1Char('0'));
}

ResultadoLancamento LancamentosStore::lancar(const Lancamento &l, SeEncerrada seEncerrada)
{
    ResultadoLancamento r;
    // An item without id, or a store without the marks table, is neither looked up nor marked, so
    // sending it again records it again.
    const bool marcas = !l.id.isEmpty() && marcasDisponiveis();
    if (marcas && marcado(l.id)) {
        r.estado = ResultadoLancamento::Estado::JaEstava;
        return r;
    }
    MesasStore mesas(m_loja);
    // The number stays open until the item is in: a number another station
    // closed meanwhile would hold an item nobody sees or bills.
    if (!mesas.travar(l.item.codMesa, MesasStore::Trava::Compartilhada)) {
        // With Reabrir, Reaberta is reported only when abrirSeLivre opened the number and the
        // opening was not this station's own; the opening time is the one taken here when known,
        // else the moment of Gravar.
        if (seEncerrada == SeEncerrada::Recusar)
            throw ErroVuvavir(textoEncerrada(l.item.codMesa));
        // Opened here while the store was out: with its attendant and moment.
        // Open elsewhere meanwhile: the item joins that opening.
        if (mesas.abrirSeLivre(l.item.codMesa, l.abertaAqui && l.abertura.isValid() ? l.abertura : l.momento,
                              l.abertaAqui ? l.funcionario : std::nullopt) && !l.abertaAqui)
            r.estado = ResultadoLancamento::Estado::Reaberta;
    }
    r.codigo = ItensStore(m_loja).gravar(l.item);
    if (marcas) {
        Consulta q(m_loja, QStringLiteral("insert into vuvavir_lancamento (id, codigo_item, estacao, momento) values (?, ?, ?, ?)"));
        // A key the engine did not give is stored as a typed null; the station name is cut to 60
        // characters.
        q << l.id << (r.codigo.isValid() ? QVariant(r.codigo.toLongLong()) : QVariant(QMetaType(QMetaType::LongLong)))
          << l.estacao.left(60) << l.momento.toLocalTime();
        q.executar();
    }
    return r;
}
