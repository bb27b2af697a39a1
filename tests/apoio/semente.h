/*
 * Inline helpers seed fixed rows with BancoTeste::exec and positional parameters, one helper per
 * table. lojaPadrao() combines them into the fixture most tests share. tirarChaveUnica() rebuilds
 * r000001 without its primary key, with steps that differ by engine. The tables must already
 * exist. Supervisor codes come from a counter kept for the whole process.
 */
#pragma once

#include "bancos_teste.h"

#include <QDate>
#include <QString>
#include <QVariant>

// Rows the tests put in the store and the point-of-sale databases, in one
// place, so that every test file seeds the same way on every engine.
namespace Semente {

// An empty codbarra becomes a null QVariant, so the column is stored as NULL and not as an empty
// string.
inline void produto(BancoTeste &loja, const QString &codigo, const QString &nome, double preco,
                    const QString &unidade = QStringLiteral("UN"), const QString &codbarra = QString())
{
    loja.exec(QStringLiteral("insert into c000025 (codigo, codbarra, produto, unidade, precovenda) values (?, ?, ?, ?, ?)"),
              {codigo, codbarra.isEmpty() ? QVariant() : QVariant(codbarra), nome, unidade, preco});
}

inline void funcionario(BancoTeste &loja, const QString &codigo, const QString &nome)
{
    loja.exec(QStringLiteral("insert into c000008 (codigo, nome, f_vendedor) values (?, ?, 1)"), {codigo, nome});
}

// An empty codFuncionario likewise becomes NULL: a table open with no staff member.
inline void mesaAberta(BancoTeste &loja, int numero, const QString &codFuncionario = QStringLiteral("000001"),
                       const QDate &data = QDate(2026, 12, 12), const QString &hora = QStringLiteral("20:00:00"))
{
    loja.exec(QStringLiteral("insert into r000001 (codigo, data, hora, cod_funcionario) values (?, ?, ?, ?)"),
              {numero, data, hora, codFuncionario.isEmpty() ? QVariant() : QVariant(codFuncionario)});
}

struct Item
{
    int mesa = 0;
    QString codProduto;
    QString produto;
    double qtde = 1;
    double unitario = 0;
    int cancelado = 0;
    int codVuvavir = 0;
};

inline void item(BancoTeste &loja, const Item &i)
{
    // The total is derived here, never given: qtde 2 at 9,90 stores 19,80. A codVuvavir of 0
    // becomes NULL.
    loja.exec(QStringLiteral("insert into r000002 (cod_mesa, cod_produto, produto, qtde, unitario, total, cancelado, COD_VUVAVIR) "
                             "values (?, ?, ?, ?, ?, ?, ?, ?)"),
              {i.mesa, i.codProduto, i.produto, i.qtde, i.unitario, i.qtde * i.unitario, i.cancelado,
               i.codVuvavir ? QVariant(i.codVuvavir) : QVariant()});
}

inline void supervisor(BancoTeste &pdv, int senha, int info3 = 4)
{
    // The static counter is never reset, so codes keep rising across every call and test in the
    // process (1, 2, 3…). Each insert thus gets a new codigo, even into a database that already
    // holds earlier supervisors.
    static int codigo = 0;
    pdv.exec(QStringLiteral("insert into adm (codigo, nome, info2, info3) values (?, ?, ?, ?)"),
             {++codigo, QStringLiteral("SUPERVISOR"), senha, info3});
}

// The small store most window tests start from: staff 000001 ANA PAULA and
// 000002 CARLOS EDUARDO, a few products (000012 CAFÉ COM LEITE 7,50,
// 000020 CHOPP 300ML 9,90, 000040 PICANHA KG 149,90), table 7 open for
// ANA PAULA, supervisor password 1234.
inline void lojaPadrao(BancoTeste &loja, BancoTeste &pdv)
{
    funcionario(loja, QStringLiteral("000001"), QStringLiteral("ANA PAULA"));
    funcionario(loja, QStringLiteral("000002"), QStringLiteral("CARLOS EDUARDO"));
    produto(loja, QStringLiteral("000012"), QStringLiteral("CAFÉ COM LEITE"), 7.5, QStringLiteral("UN"), QStringLiteral("7891000000012"));
    produto(loja, QStringLiteral("000020"), QStringLiteral("CHOPP 300ML"), 9.9);
    produto(loja, QStringLiteral("000040"), QStringLiteral("PICANHA"), 149.9, QStringLiteral("KG"), QStringLiteral("7891000000040"));
    mesaAberta(loja, 7);
    supervisor(pdv, 1234);
}

// The point-of-sale system's own r000001 may have no unique key on codigo.
inline void tirarChaveUnica(BancoTeste &loja)
{
    // Every Motor value has its own case, so a new engine needs one here too.
    switch (loja.motor()) {
    case Motor::SQLite:
        // SQLite cannot drop a primary key with ALTER TABLE, so the rows are copied into a keyless
        // table that then takes the old name.
        loja.exec(QStringLiteral("create table r000001_sem_chave (codigo integer not null, data date, hora varchar(10), "
                                 "cod_funcionario varchar(6))"));
        loja.exec(QStringLiteral("insert into r000001_sem_chave select codigo, data, hora, cod_funcionario from r000001"));
        loja.exec(QStringLiteral("drop table r000001"));
        loja.exec(QStringLiteral("alter table r000001_sem_chave rename to r000001"));
        break;
    case Motor::MariaDB:
    case Motor::Galera:
        loja.exec(QStringLiteral("alter table r000001 drop primary key"));
        break;
    // Firebird's key constraint has a generated name, so it is read from the system tables. The
    // name is trimmed because those columns are fixed-width and padded. R000001 is in upper case
    // because Firebird stores unquoted names that way.
    case Motor::Firebird: {
        const QString chave = loja.valor(QStringLiteral("select trim(rdb$constraint_name) from rdb$relation_constraints "
                                                        "where rdb$relation_name = 'R000001' and rdb$constraint_type = 'PRIMARY KEY'"))
                                  .toString();
        loja.exec(QStringLiteral("alter table r000001 drop constraint %1").arg(chave));
        break;
    }
    }
}

} // namespace Semente
