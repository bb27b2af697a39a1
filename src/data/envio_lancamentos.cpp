#include "envio_lancamentos.h"

#include "canal_banco.h"
#include "conexao.h"
#include "diario_lancamentos.h"
#include "disco_local.h"
#include "erros.h"
#include "registro.h"
#include "repeticao.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QMutex>
#include <memory>

namespace {

// What a batch did, filled on the worker as it goes: a batch the store cut
// in the middle still tells which items are in.
struct Feitos
{
    QMutex mutex;
    QList<std::pair<Lancamento, ResultadoLancamento>> gravados;
    QList<std::pair<Lancamento, QString>> recusados;
};

} // namespace

EnvioLancamentos::EnvioLancamentos(CanalBanco &loja, DiarioLancamentos &diario, QObject *parent)
    : QObject(parent), m_loja(loja), m_diario(diario)
{
    connect(&m_relogio, &QTimer::timeout, this, [this] { enviar(); });
    connect(&m_loja, &CanalBanco::restabelecida, this, [this] { QTimer::singleShot(0, this, [this] { enviar(); }); });
}

void EnvioLancamentos::iniciar(int intervaloMs)
{
    m_relogio.start(intervaloMs);
}

void EnvioLancamentos::enviar(int tempoMs)
{
    // Not from inside another call's wait, nor twice at once.
    if (m_emCurso || !m_loja.disponivel() || m_loja.ocupado())
        return;
    m_emCurso = true;
    const auto fim = qScopeGuard([this] { m_emCurso = false; });
    TravaArquivo trava(m_diario.pasta() + QStringLiteral(".envio"));
    if (!trava.tentar())
        return; // another program of this station is sending
    QElapsedTimer relogio;
    relogio.start();
    while (true) {
        const QList<Lancamento> lote = m_diario.listar(m_tamanhoLote);
        if (lote.isEmpty()) {
            terminarSessao();
            return;
        }
        if (m_sessao.total == 0)
            m_sessao.total = m_diario.quantidade();
        m_sessao.total = std::max(m_sessao.total, m_sessao.enviados + int(lote.size()));
        auto feitos = std::make_shared<Feitos>();
        std::optional<QString> falha;
        try {
            m_loja.executar([lote, feitos, pasta = m_diario.pasta()](ConexaoBanco &c) {
                // The whole batch in one transaction (one commit, one flush
                // on the server); its marks are in it, so a commit whose
                // answer is lost leaves every item to be found by its mark.
                try {
                    const QList<ResultadoLancamento> feitosNoLote = repetirEmConflito(c, [&] {
                        Transacao tx(c);
                        QList<ResultadoLancamento> rs;
                        for (const Lancamento &l : lote) {
                            rs.append(LancamentosStore(c).lancar(l, LancamentosStore::SeEncerrada::Reabrir));
                            // Before the commit: killed right after it, the
                            // station still tells the waiter at its next start.
                            if (rs.constLast().estado == ResultadoLancamento::Estado::Reaberta)
                                DiarioLancamentos::anotarReabertura(pasta, l);
                        }
                        tx.commit();
                        return rs;
                    });
                    const QMutexLocker trava(&feitos->mutex);
                    for (qsizetype i = 0; i < lote.size(); ++i)
                        feitos->gravados.append({lote.at(i), feitosNoLote.at(i)});
                    return;
                } catch (const ErroConexao &) {
                    throw;
                } catch (const ErroBanco &e) {
                    if (e.conexaoPerdida() || e.conflito())
                        throw;
                } catch (const ErroVuvavir &) {
                }
                // One item the store refuses: one transaction each, so the
                // others go and that one is set aside.
                for (const Lancamento &l : lote) {
                    try {
                        const ResultadoLancamento r = repetirEmConflito(c, [&] {
                            Transacao tx(c);
                            ResultadoLancamento feito = LancamentosStore(c).lancar(l, LancamentosStore::SeEncerrada::Reabrir);
                            // Before the commit: killed right after it, the
                            // station still tells the waiter at its next start.
                            if (feito.estado == ResultadoLancamento::Estado::Reaberta)
                                DiarioLancamentos::anotarReabertura(pasta, l);
                            tx.commit();
                            return feito;
                        });
                        const QMutexLocker trava(&feitos->mutex);
                        feitos->gravados.append({l, r});
                    } catch (const ErroConexao &) {
                        throw;
                    } catch (const ErroBanco &e) {
                        if (e.conexaoPerdida() || e.tipo() == ErroBanco::Tipo::Conflito)
                            throw;
                        const QMutexLocker trava(&feitos->mutex);
                        feitos->recusados.append({l, e.texto()});
                    } catch (const ErroVuvavir &e) {
                        const QMutexLocker trava(&feitos->mutex);
                        feitos->recusados.append({l, e.texto()});
                    }
                }
            });
        } catch (const ErroVuvavir &e) {
            falha = e.texto();
        }
        const QMutexLocker travaFeitos(&feitos->mutex);
        for (const auto &[l, r] : std::as_const(feitos->gravados)) {
            // Already in: whether it opened its number again is in its note.
            const bool reabriu = r.estado == ResultadoLancamento::Estado::Reaberta
                                 || (r.estado == ResultadoLancamento::Estado::JaEstava && m_diario.reaberturaAnotada(l));
            if (r.estado == ResultadoLancamento::Estado::Gravado)
                m_diario.esquecerReabertura(l); // an earlier try's, whose commit never happened
            m_diario.remover(l);
            ++m_sessao.enviados;
            const int n = l.item.codMesa;
            if (reabriu || m_sessao.reabertas.contains(n))
                ++m_sessao.reabertas[n];
            if (r.estado == ResultadoLancamento::Estado::JaEstava)
                qCInfo(lcPedidos).noquote() << QStringLiteral("Item %1 (%2, Mesa %3) já estava no banco da loja: não foi lançado de novo.")
                                                   .arg(l.id, l.item.produto, l.rotulo);
        }
        for (const auto &[l, motivo] : std::as_const(feitos->recusados)) {
            m_diario.esquecerReabertura(l);
            m_diario.separar(l);
            ++m_sessao.enviados;
            // The id names the file kept aside in the journal's folder.
            const QString texto = QStringLiteral("O item %1 (%2 x %3) da Mesa/Vuvavir %4, guardado nesta estação, não pôde ser "
                                                 "lançado no banco da loja: %5\nConfira a mesa e lance-o de novo se for preciso.")
                                      .arg(l.id, QString::number(l.item.qtde), l.item.produto,
                                           l.rotulo.isEmpty() ? QString::number(l.item.codMesa) : l.rotulo, motivo);
            qCWarning(lcPedidos).noquote() << texto;
            emit recusado(texto);
        }
        emit progresso(m_sessao.enviados, m_sessao.total);
        if (falha && feitos->gravados.isEmpty() && feitos->recusados.isEmpty())
            m_tamanhoLote = std::max(1, m_tamanhoLote / 2);
        else if (!falha)
            m_tamanhoLote = std::min(int(kLote), m_tamanhoLote * 2);
        if (falha) {
            qCWarning(lcPedidos).noquote() << QStringLiteral("Envio dos itens guardados interrompido (%1 de %2): %3")
                                                  .arg(m_sessao.enviados)
                                                  .arg(m_sessao.total)
                                                  .arg(*falha);
            return; // the rest goes when the store answers again
        }
        if (relogio.elapsed() >= tempoMs) {
            QTimer::singleShot(0, this, [this, tempoMs] { enviar(tempoMs); });
            return;
        }
    }
}

void EnvioLancamentos::terminarSessao()
{
    // Also what a run killed before its end noted and never told.
    const QList<Lancamento> anotadas = m_diario.reaberturasFeitas();
    if (m_sessao.total == 0 && anotadas.isEmpty())
        return;
    Sessao s = std::exchange(m_sessao, Sessao{});
    QHash<int, int> deOutraVez;
    for (const Lancamento &l : anotadas) {
        if (!s.reabertas.contains(l.item.codMesa))
            ++deOutraVez[l.item.codMesa];
    }
    s.reabertas.insert(deOutraVez);
    for (auto i = s.reabertas.cbegin(); i != s.reabertas.cend(); ++i) {
        const QString texto = QStringLiteral("A Mesa %1 foi encerrada no caixa enquanto o banco estava fora: %2 item(ns) "
                                             "lançado(s) nesta estação abriram a mesa de novo.")
                                  .arg(i.key(), 3, 10, QLatin1Char('0'))
                                  .arg(i.value());
        qCWarning(lcPedidos).noquote() << texto;
        emit mesaReaberta(texto);
    }
    for (const Lancamento &l : anotadas)
        m_diario.esquecerReabertura(l);
    if (s.total == 0)
        return;
    qCInfo(lcPedidos).noquote() << QStringLiteral("%1 item(ns) guardado(s) nesta estação lançado(s) no banco da loja.").arg(s.enviados);
    emit concluido(s.enviados);
}
