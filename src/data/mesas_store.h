#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class ConexaoBanco;

// An open table or order pad: a row of r000001.
struct MesaAberta
{
    int codigo = 0;
    QString data;          // as the database returns it as text
    QString hora;
    QString codFuncionario;
};

// Open numbers (main store, table r000001).
class MesasStore
{
public:
    explicit MesasStore(ConexaoBanco &loja) : m_loja(loja) {}

    QList<int> numerosAbertos();                    // in order of codigo
    std::optional<MesaAberta> buscar(int codigo);
    void abrir(int codigo, const QDate &data, const QString &hora, const std::optional<QString> &codFuncionario);
    // Records the opening of a number at a moment: the date, the time as
    // the station writes it ("21:05:09") and the attendant (none for a
    // transfer's destination). A number opened meanwhile by another station
    // throws ErroBanco with chaveDuplicada().
    void abrirEm(int codigo, const QDateTime &momento, const std::optional<QString> &codFuncionario);
    static QString textoHora(const QTime &hora) { return hora.toString(QStringLiteral("HH:mm:ss")); }
    void excluir(int codigo);

private:
    ConexaoBanco &m_loja;
};
