#include "travas_numero.h"

#include "conexao.h"
#include "consulta.h"
#include "erros.h"
#include "tabelas_terminal.h"

bool TravasNumero::disponivel()
{
    return TabelasDoTerminal::existe(m_loja, TabelasDoTerminal::travas());
}

void TravasNumero::marcar(int numero)
{
    if (!disponivel())
        return;
    // A value that changes: an update that changes nothing is not
    // replicated by a cluster, so it would not be certified either.
    Consulta atualizar(m_loja, QStringLiteral("update vuvavir_trava set versao = versao + 1 where mesa = ?"));
    (atualizar << numero).executar();
    if (atualizar.linhasAfetadas() > 0)
        return;
    try {
        Consulta inserir(m_loja, QStringLiteral("insert into vuvavir_trava (mesa, versao) values (?, 1)"));
        (inserir << numero).executar();
    } catch (const ErroBanco &e) {
        // Another station wrote the number's first row at the same moment:
        // its transaction holds the number, ours goes again after it.
        if (!e.chaveDuplicada())
            throw;
        throw ErroBanco(e.texto(), ErroBanco::Tipo::Conflito, e.codigoNativo());
    }
}
