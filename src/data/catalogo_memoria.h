#pragma once

#include "produtos_store.h"

#include <QHash>
#include <QList>
#include <QString>

class ConexaoBanco;

// The station's copy of the catalogue held in memory, for the product
// searches made while the store is out of reach: the same searches as
// ProdutosStore, with the same results, without a statement per search (a
// name search in the copy's file costs a function call per row; here it is
// a comparison).
class CatalogoNaMemoria
{
public:
    // Every product of c000025 on conexao (the copy's file), by code.
    static CatalogoNaMemoria carregar(ConexaoBanco &conexao);

    int tamanho() const { return int(m_produtos.size()); }

    QList<Produto> porNome(const QString &inicio, ProdutosStore::Ordem ordem = ProdutosStore::Ordem::DoBanco) const;
    QList<Produto> porCodigo(const QString &codigo, ProdutosStore::Ordem ordem = ProdutosStore::Ordem::DoBanco) const;
    QList<Produto> porCodBarra(const QString &codbarra, ProdutosStore::Ordem ordem = ProdutosStore::Ordem::DoBanco) const;
    // As ProdutosStore::buscar (sorted by name; ErroVuvavir for another mode).
    QList<Produto> buscar(int modo, const QString &texto) const;

private:
    QList<Produto> escolher(const QList<int> &indices, ProdutosStore::Ordem ordem) const;

    QList<Produto> m_produtos;        // by code, as read
    QList<QString> m_nomesMaiusculos; // upper-cased names, by the same index
    QList<int> m_porNome;             // indices sorted by name
    QHash<QString, QList<int>> m_porCodigo;
    QHash<QString, QList<int>> m_porCodBarra;
};
