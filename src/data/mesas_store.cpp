#include "mesas_store.h"

#include "conexao.h"
#include "consulta.h"
#include "erros.h"
#include "itens_store.h"
#include "repeticao.h"
#include "travas_numero.h"

#include <QDate>

QList<int> MesasStore::numerosAbertos()
{
    Consulta q(m_loja, QStringLiteral("select codigo from r000001 order by codigo"));
    q.executar();
    QList<int> numeros;
    while (q.proxima())
        numeros.append(q.valor(0).toInt());
    return numeros;
}

std::optional<MesaAberta> MesasStore::buscar(int codigo)
{
    // The date comes back as ISO text on every engine: some MariaDB client
    // libraries a station may have (libmariadb3 10.11.18) return a DATE read
    // through a prepared statement empty.
    Consulta q(m_loja, QStringLiteral("select cast(data as char(10)) as data, hora, cod_funcionario from r000001 where codigo = ?"));
    (q << codigo).executar();
    if (!q.proxima())
        return std::nullopt;
    return MesaAberta{codigo, textoData(q.texto(QStringLiteral("data"))), q.texto(QStringLiteral("hora")),
                      q.texto(QStringLiteral("cod_funcionario"))};
}

QString MesasStore::textoData(const QString &iso)
{
    // Shown as the station shows dates; anything that is not an ISO date is
    // shown as stored.
    const QDate dia = QDate::fromString(iso.trimmed().left(10), Qt::ISODate);
    return dia.isValid() ? dia.toString(QStringLiteral("dd/MM/yyyy")) : iso;
}

void MesasStore::abrir(int codigo, const QDate &data, const QString &hora, const std::optional<QString> &codFuncionario)
{
    if (codFuncionario) {
        Consulta q(m_loja, QStringLiteral("insert into r000001 (codigo, data, hora, cod_funcionario) values (?, ?, ?, ?)"));
        (q << codigo << data << hora << *codFuncionario).executar();
    } else {
        Consulta q(m_loja, QStringLiteral("insert into r000001 (codigo, data, hora) values (?, ?, ?)"));
        (q << codigo << data << hora).executar();
    }
}

void MesasStore::excluir(int codigo)
{
    Consulta q(m_loja, QStringLiteral("delete from r000001 where codigo = ?"));
    (q << codigo).executar();
}

void MesasStore::abrirEm(int codigo, const QDateTime &momento, const std::optional<QString> &codFuncionario)
{
    abrir(codigo, momento.date(), textoHora(momento.time()), codFuncionario);
}

bool MesasStore::travar(int codigo, Trava trava)
{
    // First the write that every engine and every node of a cluster
    // honours; then today's row locks (MariaDB), which a station of an
    // older version still takes.
    TravasNumero(m_loja).marcar(codigo);
    QString sql = QStringLiteral("select codigo from r000001 where codigo = ?");
    if (m_loja.DriverID().compare(QLatin1String("MYSQL"), Qt::CaseInsensitive) == 0)
        sql += trava == Trava::Exclusiva ? QStringLiteral(" for update") : QStringLiteral(" lock in share mode");
    Consulta q(m_loja, sql);
    (q << codigo).executar();
    return q.proxima();
}

bool MesasStore::abrirSeLivre(int codigo, const QDateTime &momento, const std::optional<QString> &codFuncionario)
{
    if (travar(codigo, Trava::Exclusiva))
        return false;
    try {
        abrirEm(codigo, momento, codFuncionario);
        return true;
    } catch (const ErroBanco &e) {
        if (!e.chaveDuplicada())
            throw;
        return false;
    }
}

bool MesasStore::encerrarSeVazia(int codigo)
{
    return repetirEmConflito(m_loja, [&] {
        Transacao tx(m_loja);
        travar(codigo, Trava::Exclusiva);
        if (ItensStore(m_loja).contar(codigo) > 0)
            return false;
        excluir(codigo);
        tx.commit();
        return true;
    });
}

bool MesasStore::abrirSeLivreEmTransacao(int codigo, const QDateTime &momento, const std::optional<QString> &codFuncionario)
{
    return repetirEmConflito(m_loja, [&] {
        Transacao tx(m_loja);
        const bool abriu = abrirSeLivre(codigo, momento, codFuncionario);
        tx.commit();
        return abriu;
    });
}
