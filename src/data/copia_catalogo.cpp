/*
 * Keeps a copy of the store's c000025 and c000008 rows on a second connection. preparar creates
 * the copy's tables, plus vuvavir_copia for its key/value entries, and must run before the other
 * calls. atualizar reads both tables from the store and reduces them to a SHA-256 digest. It
 * rewrites the copy only when that digest differs from the stored one; preenchida tells whether
 * any digest was ever stored.
 */
#include "copia_catalogo.h"

#include "conexao.h"
#include "consulta.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <QVariantList>

namespace {

// One row of each table, as read from the store and written to the copy.
struct Linhas
{
    QList<QVariantList> produtos;
    QList<QVariantList> funcionarios;
};

// Reads the first colunas columns of each row by position, so the count must match the caller's
// select list.
QList<QVariantList> ler(ConexaoBanco &loja, const QString &sql, int colunas)
{
    // By code: the digest must not depend on the order the engine returns.
    Consulta q(loja, sql);
    q.executar();
    QList<QVariantList> linhas;
    while (q.proxima()) {
        QVariantList l;
        l.reserve(colunas);
        for (int c = 0; c < colunas; ++c)
            l.append(q.valor(c));
        linhas.append(std::move(l));
    }
    return linhas;
}

// A digest of the rows' values as text (engines return the same value as
// different types: a price as double on one, as decimal text on another).
QByteArray resumo(const Linhas &linhas)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    const auto somar = [&h](const QList<QVariantList> &tabela) {
        for (const QVariantList &l : tabela) {
            for (const QVariant &v : l) {
                // A null is written as a \x01 byte, so it differs from an empty string. A double
                // is written with 17 significant digits, so two different doubles never give the
                // same text.
                const QString texto = v.isNull() ? QStringLiteral("\x01") : v.typeId() == QMetaType::Double
                                                                               ? QString::number(v.toDouble(), 'g', 17)
                                                                               : v.toString();
                h.addData(texto.toUtf8());
                // The 0x00 after each value, 0x02 after each row and 0x03 after each table keep
                // the boundaries in the digest: the values "ab","c" and "a","bc" hash differently.
                h.addData(QByteArrayView("\x00", 1));
            }
            h.addData(QByteArrayView("\x02", 1));
        }
        h.addData(QByteArrayView("\x03", 1));
    };
    somar(linhas.produtos);
    somar(linhas.funcionarios);
    // The 32 bytes become 64 hex characters, which fit in the 100 of vuvavir_copia.valor.
    return h.result().toHex();
}

QString valorGuardado(ConexaoBanco &copia, const QString &chave)
{
    Consulta q(copia, QStringLiteral("select valor from vuvavir_copia where chave = ?"));
    (q << chave).executar();
    return q.proxima() ? q.valor(0).toString() : QString();
}

// Deleting and then inserting replaces the key's row. A bare insert would fail on the primary key
// the second time a key is written.
void guardarValor(ConexaoBanco &copia, const QString &chave, const QString &valor)
{
    (Consulta(copia, QStringLiteral("delete from vuvavir_copia where chave = ?")) << chave).executar();
    (Consulta(copia, QStringLiteral("insert into vuvavir_copia (chave, valor) values (?, ?)")) << chave << valor).executar();
}

// One prepared statement serves every row. executar clears the bound values, so each row binds
// again from the first placeholder.
void inserir(ConexaoBanco &copia, const QString &sql, const QList<QVariantList> &linhas)
{
    Consulta q(copia, sql);
    for (const QVariantList &l : linhas) {
        for (const QVariant &v : l)
            q << v;
        q.executar();
    }
}

} // namespace

QString CopiaCatalogo::arquivoPadrao()
{
    const QString pasta = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(pasta);
    return QDir(pasta).filePath(QStringLiteral("catalogo.db"));
}

void CopiaCatalogo::preparar(ConexaoBanco &copia)
{
    const char *tabelas[] = {
        "create table if not exists c000025 (codigo varchar(6) not null primary key, codbarra varchar(20),"
        " produto varchar(100), unidade varchar(3), precovenda double precision)",
        "create index if not exists c000025_codbarra on c000025 (codbarra)",
        "create index if not exists c000025_produto on c000025 (produto)",
        "create table if not exists c000008 (codigo varchar(6) not null primary key, nome varchar(60),"
        " f_vendedor integer default 0)",
        "create table if not exists vuvavir_copia (chave varchar(20) not null primary key, valor varchar(100))",
    };
    // Every statement uses "if not exists", so running preparar on a copy that is already prepared
    // changes nothing.
    for (const char *sql : tabelas)
        Consulta(copia, QString::fromLatin1(sql)).executar();
}

bool CopiaCatalogo::preenchida(ConexaoBanco &copia)
{
    return !valorGuardado(copia, QStringLiteral("resumo")).isEmpty();
}

CopiaCatalogo::Resultado CopiaCatalogo::atualizar(ConexaoBanco &loja, ConexaoBanco &copia)
{
    Linhas linhas;
    linhas.produtos = ler(loja, QStringLiteral("select codigo, codbarra, produto, unidade, precovenda from c000025 order by codigo"), 5);
    linhas.funcionarios = ler(loja, QStringLiteral("select codigo, nome, f_vendedor from c000008 order by codigo"), 3);
    Resultado r;
    r.produtos = int(linhas.produtos.size());
    r.funcionarios = int(linhas.funcionarios.size());
    const QString novo = QString::fromLatin1(resumo(linhas));
    // The counts are filled before this check, so an unchanged catalogue still reports them,
    // without setting mudou. On a fresh copy the stored digest is empty and never matches.
    if (novo == valorGuardado(copia, QStringLiteral("resumo")))
        return r;

    // The deletes, the inserts and the new digest commit together. A failure before commit rolls
    // them all back, leaving the old rows with the digest that matches them.
    Transacao t(copia);
    Consulta(copia, QStringLiteral("delete from c000025")).executar();
    Consulta(copia, QStringLiteral("delete from c000008")).executar();
    inserir(copia, QStringLiteral("insert into c000025 (codigo, codbarra, produto, unidade, precovenda) values (?, ?, ?, ?, ?)"),
            linhas.produtos);
    inserir(copia, QStringLiteral("insert into c000008 (codigo, nome, f_vendedor) values (?, ?, ?)"), linhas.funcionarios);
    guardarValor(copia, QStringLiteral("resumo"), novo);
    guardarValor(copia, QStringLiteral("atualizada"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    t.commit();
    r.mudou = true;
    return r;
}
