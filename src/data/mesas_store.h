#pragma once

#include <QDate>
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
    void excluir(int codigo);

private:
    ConexaoBanco &m_loja;
};
