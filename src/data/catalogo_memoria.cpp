/*
 * Loads every product row of c000025 once and answers name, code and barcode searches from memory.
 * carregar reads the rows in code order into m_produtos and builds, by the same index, the
 * upper-cased names, a name-sorted index list and hashes from code and barcode to indices. The
 * lookups turn index lists into products through escolher, and buscar picks a lookup by mode.
 */
#include "catalogo_memoria.h"

#include "conexao.h"
#include "consulta.h"
#include "conversoes.h"
#include "erros.h"

#include <algorithm>
#include <numeric>

CatalogoNaMemoria CatalogoNaMemoria::carregar(ConexaoBanco &conexao)
{
    CatalogoNaMemoria c;
    Consulta q(conexao, QStringLiteral("select ") + ProdutosStore::colunas() + QStringLiteral(" from c000025 order by codigo"));
    q.executar();
    while (q.proxima()) {
        Produto p = ProdutosStore::daLinha(q);
        const int i = int(c.m_produtos.size());
        // i is the row's future position in m_produtos; repeated codes each keep their own index
        // in the list.
        c.m_porCodigo[p.codigo].append(i);
        // A null barcode gets no entry, so no barcode search ever finds that row.
        if (!q.valor(1).isNull())
            c.m_porCodBarra[p.codbarra].append(i);
        c.m_nomesMaiusculos.append(p.produto.toUpper());
        c.m_produtos.append(std::move(p));
    }
    c.m_porNome.resize(c.m_produtos.size());
    // Fills 0..n-1; the stable sort then keeps code order among equal names.
    std::iota(c.m_porNome.begin(), c.m_porNome.end(), 0);
    // As "order by produto" on the copy: by the name's code points.
    std::stable_sort(c.m_porNome.begin(), c.m_porNome.end(),
                     [&c](int a, int b) { return c.m_produtos.at(a).produto < c.m_produtos.at(b).produto; });
    return c;
}

QList<Produto> CatalogoNaMemoria::escolher(const QList<int> &indices, ProdutosStore::Ordem ordem) const
{
    QList<int> ordenados = indices;
    if (ordem == ProdutosStore::Ordem::PorNome)
        std::stable_sort(ordenados.begin(), ordenados.end(),
                         [this](int a, int b) { return m_produtos.at(a).produto < m_produtos.at(b).produto; });
    else
        std::sort(ordenados.begin(), ordenados.end());
    QList<Produto> r;
    r.reserve(ordenados.size());
    for (int i : std::as_const(ordenados))
        r.append(m_produtos.at(i));
    return r;
}

QList<Produto> CatalogoNaMemoria::porNome(const QString &inicio, ProdutosStore::Ordem ordem) const
{
    const QString procurado = inicio.toUpper();
    QList<Produto> r;
    if (ordem == ProdutosStore::Ordem::PorNome) {
        // Already in name order: no sort for a search that finds thousands.
        for (int i : m_porNome)
            if (m_nomesMaiusculos.at(i).startsWith(procurado))
                r.append(m_produtos.at(i));
        return r;
    }
    // The empty prefix matches every row, so an empty search returns the whole catalogue.
    for (int i = 0; i < m_produtos.size(); ++i)
        if (m_nomesMaiusculos.at(i).startsWith(procurado))
            r.append(m_produtos.at(i));
    return r;
}

QList<Produto> CatalogoNaMemoria::porCodigo(const QString &codigo, ProdutosStore::Ordem ordem) const
{
    // An unknown code yields an empty index list and so an empty result.
    return escolher(m_porCodigo.value(codigo), ordem);
}

QList<Produto> CatalogoNaMemoria::porCodBarra(const QString &codbarra, ProdutosStore::Ordem ordem) const
{
    return escolher(m_porCodBarra.value(codbarra), ordem);
}

QList<Produto> CatalogoNaMemoria::buscar(int modo, const QString &texto) const
{
    switch (modo) {
    case ProdutosStore::ModoNome:
        return porNome(texto, ProdutosStore::Ordem::PorNome);
    case ProdutosStore::ModoCodigo:
        return porCodigo(zerarcodigo(texto, 6), ProdutosStore::Ordem::PorNome);
    case ProdutosStore::ModoCodBarra:
        return porCodBarra(texto, ProdutosStore::Ordem::PorNome);
    }
    // Reached only for a mode none of the cases above handles.
    throw ErroVuvavir(QStringLiteral("Modo de localização inválido: %1").arg(modo));
}
