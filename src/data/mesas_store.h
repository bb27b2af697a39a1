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
    // An ISO date as the service panel shows it ("12/12/2026").
    static QString textoData(const QString &iso);
    void excluir(int codigo);

    // Inside a transaction: whether the number is open, with the number
    // held until the commit. The hold is a write to the number's row of
    // vuvavir_trava (travas_numero.h), so that every engine and every node
    // of a cluster makes another station's opening, closing, moving into or
    // recording on the number conflict with ours (one of them is undone
    // and run again). Without that table, only MariaDB holds it, by row
    // locks: Exclusiva against everything above, Compartilhada only against
    // opening or closing. The point-of-sale system's own r000001 may have
    // no unique key on codigo, so this is what keeps a number from getting
    // two rows.
    enum class Trava { Exclusiva, Compartilhada };
    bool travar(int codigo, Trava trava);
    // Inside a transaction: opens the number unless it is open (looked up
    // first, held as above); true when this call opened it. A row another
    // station wrote at the same moment (the unique key refusing ours) counts
    // as open.
    bool abrirSeLivre(int codigo, const QDateTime &momento, const std::optional<QString> &codFuncionario);
    // The same as a transaction of its own, committed (the order-pad
    // command's opening).
    bool abrirSeLivreEmTransacao(int codigo, const QDateTime &momento, const std::optional<QString> &codFuncionario);
    // One transaction: closes the number if no item row at all is under
    // it (held as above while counting, so that no station records on it
    // in between); false when one is.
    bool encerrarSeVazia(int codigo);

private:
    ConexaoBanco &m_loja;
};
