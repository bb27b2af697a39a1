#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

class QSqlError;

// An error that ends the current operation; its text is what the user sees in
// the standard error box. Thrown by the data layer and by conversions, caught
// by the one guard around each user action (widgets/guarda.h).
class ErroVuvavir : public std::exception
{
public:
    explicit ErroVuvavir(QString texto) : m_texto(std::move(texto)), m_utf8(m_texto.toUtf8()) {}
    const QString &texto() const noexcept { return m_texto; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_texto;
    QByteArray m_utf8;
};

// A failure reported by a database driver; the text is the driver's own.
class ErroBanco : public ErroVuvavir
{
public:
    // What the failure means for the caller, told by the engine's own error
    // code, never by its text (which changes with language and version).
    enum class Tipo {
        Outro,
        ChaveDuplicada, // a row with that key exists already
        ConexaoPerdida, // the connection to the server is gone
        Conflito,       // another station's transaction held the rows: the engine undid ours, try it again
        TabelaInexistente // the statement names a table the database does not have
    };

    explicit ErroBanco(QString texto, Tipo tipo = Tipo::Outro, QString codigoNativo = {})
        : ErroVuvavir(std::move(texto)), m_tipo(tipo), m_codigoNativo(std::move(codigoNativo))
    {
    }
    // From a Qt driver's error: its text and its meaning.
    static ErroBanco doDriver(const QString &driverQt, const QSqlError &erro);

    Tipo tipo() const { return m_tipo; }
    bool chaveDuplicada() const { return m_tipo == Tipo::ChaveDuplicada; }
    bool conexaoPerdida() const { return m_tipo == Tipo::ConexaoPerdida; }
    bool conflito() const { return m_tipo == Tipo::Conflito; }
    bool tabelaInexistente() const { return m_tipo == Tipo::TabelaInexistente; }
    const QString &codigoNativo() const { return m_codigoNativo; }
    // The statement may have reached the server before the connection went
    // (a write whose answer never came): its effect cannot be known.
    bool incerto() const { return m_incerto; }
    void marcarIncerto() { m_incerto = true; }

private:
    Tipo m_tipo;
    QString m_codigoNativo;
    bool m_incerto = false;
};

// A database that cannot be reached, as the operator is told it: what
// became of the action in Portuguese, the driver's own words kept apart
// for the technician.
class ErroConexao : public ErroBanco
{
public:
    enum class Lado { Loja, Caixa };
    ErroConexao(Lado lado, bool incerto, QString detalhe);

    Lado lado() const { return m_lado; }
    const QString &detalhe() const { return m_detalhe; }
    // "da loja" / "do caixa"
    static QString nomeDoBanco(Lado lado);
    // The texts for an action that records something (the item of "Gravar"
    // and the like): not done, or done perhaps.
    QString textoParaItem() const;

private:
    Lado m_lado;
    QString m_detalhe;
};

// The database's own text of an error, or the driver's when the database
// gave none: what the operator sees in the standard error box.
QString textoDoErroSql(const QSqlError &erro);

// The meaning of a Qt driver's error code (QMYSQL, QIBASE, QSQLITE, QODBC).
ErroBanco::Tipo tipoDoErroSql(const QString &driverQt, const QSqlError &erro);
