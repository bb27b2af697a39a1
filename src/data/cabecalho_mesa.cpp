/*
 * Builds an open table's header from three stores: the open-table record, the attendant's name by
 * code and the live-item total; returns nothing when the number is not open.
 */
#include "cabecalho_mesa.h"

#include "funcionarios_store.h"
#include "itens_store.h"
#include "mesas_store.h"

std::optional<CabecalhoMesa> lerCabecalhoMesa(ConexaoBanco &loja, int numero)
{
    const std::optional<MesaAberta> mesa = MesasStore(loja).buscar(numero);
    if (!mesa)
        return std::nullopt;
    CabecalhoMesa c;
    c.numero = numero;
    c.codFuncionario = mesa->codFuncionario;
    c.nomeFuncionario = FuncionariosStore(loja).nome(mesa->codFuncionario);
    c.data = mesa->data;
    c.hora = mesa->hora;
    c.total = ItensStore(loja).totalVivo(numero);
    return c;
}
