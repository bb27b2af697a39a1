#pragma once

#include <QList>
#include <QString>
#include <optional>

class ConexaoBanco;

struct Funcionario
{
    QString codigo; // as stored
    QString nome;
};

// Staff (main store, table c000008).
class FuncionariosStore
{
public:
    explicit FuncionariosStore(ConexaoBanco &loja) : m_loja(loja) {}

    // Name of the staff member with this code; empty when there is none.
    QString nome(const QString &codigo);
    // The staff member whose stored code, upper-cased, equals codigo as
    // given (the typed text is not changed).
    std::optional<Funcionario> porCodigo(const QString &codigo);
    // The attendants (f_vendedor = 1), by name.
    QList<Funcionario> atendentes();
    // Everyone, by code (the station's copy for the time the store is out).
    QList<Funcionario> todos();

private:
    ConexaoBanco &m_loja;
};
