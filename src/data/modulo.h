#pragma once

#include "canal_banco.h"
#include "conexao.h"
#include "parametros_store.h"

#include <QList>
#include <QObject>
#include <memory>
#include <optional>

class Balanca;
class Loja;

// Where the two databases are, when the command line says so instead of the
// station's fallback chains.
struct OpcoesBanco
{
    std::optional<ConfigConexao> pdv;  // point-of-sale database
    std::optional<ConfigConexao> loja; // main store database
};

// The attempts of each fallback chain, in order. Each starts from cleared
// settings, so nothing of a failed attempt carries over.
QList<ConfigConexao> cadeiaPdv();
QList<ConfigConexao> cadeiaLoja(const QString &bancoHost, const QString &bancoCaminhoBase);
// One attempt as the support log names it, without the password.
QString descreverTentativa(const QString &conexao, qsizetype numero, qsizetype total, const ConfigConexao &c);

// Data module: owns the point-of-sale connection, the main store connection
// (each on a worker thread of its own, see CanalBanco) and the scale device.
class TfrmModulo : public QObject
{
    Q_OBJECT

public:
    explicit TfrmModulo(OpcoesBanco opcoes = {}, AbridorConexao abridor = abrirConexaoQt, QObject *parent = nullptr);
    ~TfrmModulo() override;

    // Runs both chains; the error of a chain's last attempt is thrown once
    // the module is otherwise usable (both connections then closed or left
    // as the chain got them).
    void DataModuleCreate();

    // The channels, for the data layer, the band and the tests; windows
    // go through loja().
    CanalBanco &Conexao_PDV() { return m_conexaoPdv; }
    CanalBanco &Conexao() { return m_conexao; }
    Loja &loja() { return *m_loja; }
    Balanca &balanca() { return *m_balanca; }

    // Kitchen-printer parameters, read by the first recording and kept for
    // the life of the module.
    const ParametrosCozinha &parametrosCozinha();

private:
    CanalBanco m_conexaoPdv;
    CanalBanco m_conexao;
    std::unique_ptr<Loja> m_loja;
    OpcoesBanco m_opcoes;
    std::optional<ParametrosCozinha> m_parametrosCozinha;
    Balanca *m_balanca;
};
