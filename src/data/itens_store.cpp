/*
 * Reads and appends rows of r000002, the items of open tables, on the store connection. gravar
 * first asks larguraComplemento for the note column's width, read from the engine's own catalogue,
 * so an overlong note is refused before any insert. It then builds a six- or seven-value insert
 * and gets the new key either from the driver or, on Firebird, from a returning clause.
 */
#include "itens_store.h"

#include "conexao.h"
#include "consulta.h"
#include "erros.h"

#include <QRegularExpression>

double ItensStore::totalVivo(int codMesa)
{
    // Cancelled rows (cancelado other than 0) are left out of the sum.
    Consulta q(m_loja, QStringLiteral("select sum(total) as soma from r000002 where cod_mesa = ? and cancelado = 0"));
    (q << codMesa).executar();
    return q.proxima() ? q.real(QStringLiteral("soma")) : 0.0;
}

int ItensStore::contar(int codMesa)
{
    // No join with the catalogue: an item whose product left it is still
    // under the number.
    Consulta q(m_loja, QStringLiteral("select count(*) from r000002 where cod_mesa = ?"));
    (q << codMesa).executar();
    return q.proxima() ? q.valor(0).toInt() : 0;
}

QVariant ItensStore::gravar(const ItemNovo &item)
{
    const bool firebird = m_loja.DriverID().compare(QLatin1String("FB"), Qt::CaseInsensitive) == 0;
    const bool comObservacao = !item.observacao.isEmpty();
    if (comObservacao) {
        // The width is asked only when there is a note, one more statement each time. Example: a
        // 120-character note against a declared varchar(100) throws with 120 and 100 before
        // anything is written.
        const int largura = larguraComplemento();
        if (item.observacao.size() > largura)
            throw ErroVuvavir(QStringLiteral("A observação tem %1 caracteres; cabem no máximo %2.")
                                  .arg(item.observacao.size())
                                  .arg(largura));
    }
    // Without a note, exactly the seven columns the other programs expect.
    QString sql = comObservacao ? QStringLiteral("insert into r000002 (cod_mesa, cod_produto, qtde, unitario, total, produto, cancelado, "
                                                 "complemento) values (?, ?, ?, ?, ?, ?, 0, ?)")
                                : QStringLiteral("insert into r000002 (cod_mesa, cod_produto, qtde, unitario, total, produto, cancelado) "
                                                 "values (?, ?, ?, ?, ?, ?, 0)");
    // Firebird's driver reports no last insert id: ask for the key back.
    if (firebird)
        sql += QStringLiteral(" returning codigo");
    Consulta q(m_loja, sql);
    // Binding order must match the column list: the six fixed values first, then the note only for
    // the seven-placeholder insert.
    q << item.codMesa << item.codProduto << item.qtde << item.unitario << item.total << item.produto;
    if (comObservacao)
        q << item.observacao;
    q.executar();
    // On Firebird the returned codigo is read as a result row; elsewhere the driver's last insert
    // id is used, which may be invalid.
    return firebird ? (q.proxima() ? q.valor(0) : QVariant()) : q.ultimoId();
}

std::optional<ItensStore::LinhaTicket> ItensStore::linhaTicket(const QVariant &codigo)
{
    // Exact key lookup; nullopt when the item row is gone.
    Consulta q(m_loja, QStringLiteral("select produto, qtde from r000002 where codigo = ?"));
    (q << codigo).executar();
    if (!q.proxima())
        return std::nullopt;
    return LinhaTicket{q.texto(QStringLiteral("produto")), q.real(QStringLiteral("qtde"))};
}

int ItensStore::larguraComplemento()
{
    // Each engine's catalogue is asked for the declared length of r000002.complemento, names
    // compared without regard to case; an unknown driver tries the standard information_schema
    // without limiting the schema.
    const QString driver = m_loja.DriverID().toUpper();
    QString sql;
    if (driver == QLatin1String("FB"))
        sql = QStringLiteral("select f.rdb$character_length from rdb$relation_fields rf "
                             "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                             "where upper(rf.rdb$relation_name) = 'R000002' and upper(rf.rdb$field_name) = 'COMPLEMENTO'");
    else if (driver == QLatin1String("SQLITE"))
        sql = QStringLiteral("select type from pragma_table_info('r000002') where lower(name) = 'complemento'");
    else if (driver == QLatin1String("MYSQL"))
        sql = QStringLiteral("select character_maximum_length from information_schema.columns "
                             "where table_schema = database() and lower(table_name) = 'r000002' "
                             "and lower(column_name) = 'complemento'");
    else
        sql = QStringLiteral("select character_maximum_length from information_schema.columns "
                             "where lower(table_name) = 'r000002' and lower(column_name) = 'complemento'");
    Consulta q(m_loja, sql);
    q.executar();
    if (!q.proxima())
        return kLarguraComplementoPadrao;
    const QVariant v = q.valor(0);
    bool numero = false;
    int largura = v.toInt(&numero);
    // A non-numeric answer is searched for its first parenthesised number: "varchar(60)" gives 60,
    // while "text" has no match and so gives 0.
    if (!numero) {
        // SQLite keeps the declared type: "varchar(100)".
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\((\\d+)\\)")).match(v.toString());
        largura = m.hasMatch() ? m.captured(1).toInt() : 0;
    }
    // 0, -1 ("max") and missing say nothing usable.
    return largura > 0 ? largura : kLarguraComplementoPadrao;
}
