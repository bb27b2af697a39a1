// The station's journal of items and the store's marks: what "Gravar" does
// while the store is silent, what a commit whose answer never came becomes,
// and the sending once the store is back (each item exactly once, a number
// closed meanwhile opened again, one opened meanwhile elsewhere joined, a
// product that left the catalogue recorded as taken). The store is an
// SQLite file that can go silent (its statements hang, as on a dead link)
// or hang in its commit (the commit is made, its answer comes too late).
#include "apoio/bancos_teste.h"
#include "apoio/retransmissor.h"
#include "canal_banco.h"
#include "diario_lancamentos.h"
#include "envio_lancamentos.h"
#include "erros.h"
#include "espera_chamada.h"
#include "loja.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <sqlite3.h>

namespace {

std::atomic<bool> g_silencio{false};         // every statement hangs
std::atomic<bool> g_commitDemorado{false};   // the next commit hangs, then goes through
std::atomic<bool> g_silencioCatalogo{false}; // reading the catalogue hangs

int autorizar(void *, int acao, const char *tabela, const char *, const char *, const char *)
{
    while (g_silencio || (g_silencioCatalogo && acao == SQLITE_READ && tabela && qstrcmp(tabela, "c000025") == 0))
        QThread::msleep(10);
    return SQLITE_OK;
}

int aoCommit(void *)
{
    if (g_commitDemorado.exchange(false))
        QThread::msleep(1800); // past the 1 s limit: the caller has given up
    return 0;
}

QSqlDatabase abrirComGanchos(const ConfigConexao &c, const QString &nome)
{
    QSqlDatabase db = abrirConexaoQt(c, nome);
    const QVariant h = db.driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
        sqlite3 *banco = *static_cast<sqlite3 *const *>(h.constData());
        sqlite3_set_authorizer(banco, autorizar, nullptr);
        sqlite3_commit_hook(banco, aoCommit, nullptr);
        sqlite3_busy_timeout(banco, 5000);
    }
    return db;
}

Lancamento item(int mesa, const QString &produto, double qtde = 1, double preco = 10)
{
    Lancamento l;
    l.item.codMesa = mesa;
    l.item.codProduto = QStringLiteral("000001");
    l.item.produto = produto;
    l.item.qtde = qtde;
    l.item.unitario = preco;
    l.item.total = qtde * preco;
    l.rotulo = QStringLiteral("%1").arg(mesa, 3, 10, QLatin1Char('0'));
    l.momento = QDateTime(QDate(2026, 12, 12), QTime(21, 0));
    return l;
}

} // namespace

class TstDiario : public QObject
{
    Q_OBJECT

    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<QTemporaryDir> m_pasta;
    std::unique_ptr<CanalBanco> m_canal;
    std::unique_ptr<Loja> m_loja;

    int contar(const QString &sql, const QVariantList &v = {}) { return m_banco->valor(sql, v).toInt(); }

    // The store goes silent: the next call fails at its limit and the
    // channel is out of reach.
    void calar()
    {
        g_silencio = true;
        try {
            m_loja->numerosAbertos();
        } catch (const ErroConexao &) {
        }
        QVERIFY(m_loja->foraDoAr());
    }
    // The store answers again; the probe brings the channel back and the
    // journal is sent by itself.
    void falarDeNovo()
    {
        g_silencio = false;
        QTRY_VERIFY_WITH_TIMEOUT(!m_loja->foraDoAr(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_loja->itensGuardados(), 0, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        EsperaBloqueante::padrao();
        TempoLimiteBanco::definir(1);
    }

    void init()
    {
        g_silencio = false;
        g_commitDemorado = false;
        QString motivo;
        m_banco = BancoTeste::criar(Motor::SQLite, BaseEsquema::Loja, &motivo);
        QVERIFY2(m_banco, qPrintable(motivo));
        m_banco->exec(QStringLiteral("insert into c000025 (codigo, codbarra, produto, unidade, precovenda) values "
                                     "('000001', '789100', 'CHOPP', 'UN', 9.9), ('000002', null, 'CHOCOLATE QUENTE', 'UN', 7), "
                                     "('000003', null, 'CHOPP ESCURO', 'UN', 11)"));
        m_banco->exec(QStringLiteral("insert into c000008 (codigo, nome, f_vendedor) values ('000001', 'ANA', 1), ('000002', 'BETO', 0)"));
        m_banco->exec(QStringLiteral("insert into r000001 (codigo, data, hora, cod_funcionario) values (7, '2026-12-12', '20:00:00', '000001')"));
        m_pasta = std::make_unique<QTemporaryDir>();
        m_canal = std::make_unique<CanalBanco>(CanalBanco::Lado::Loja, QStringLiteral("diario_loja"), abrirComGanchos);
        m_canal->definirConfig(m_banco->config());
        m_canal->definirIntervaloSonda(200);
        m_loja = std::make_unique<Loja>(*m_canal, *m_canal);
        m_loja->usarDiario(m_pasta->filePath(QStringLiteral("diario")));
        m_loja->definirCopia(m_pasta->filePath(QStringLiteral("catalogo.db")));
        m_loja->iniciar();
        QVERIFY(m_loja->guardaItens());
    }

    void cleanup()
    {
        g_silencio = false;
        g_silencioCatalogo = false;
        m_loja.reset();
        m_canal.reset();
        m_banco.reset();
    }

    // Written whole, read back in the order recorded, by another instance
    // too; an unreadable file is skipped and left for someone to look at.
    void diarioGuardaNaOrdem()
    {
        DiarioLancamentos d(m_pasta->filePath(QStringLiteral("outro")));
        QList<QString> ids;
        for (const char *nome : {"B", "A", "C"}) {
            Lancamento l = item(7, QString::fromLatin1(nome));
            l.item.observacao = QStringLiteral("SEM GELO");
            l.funcionario = QStringLiteral("000001");
            QVERIFY(d.guardar(l));
            ids << l.id;
        }
        QFile lixo(d.pasta() + QStringLiteral("/0_lixo.json"));
        QVERIFY(lixo.open(QIODevice::WriteOnly));
        lixo.write("{meio arquivo");
        lixo.close();

        const QList<Lancamento> lidos = DiarioLancamentos(d.pasta()).listar();
        QCOMPARE(lidos.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(lidos.at(i).id, ids.at(i));
        QCOMPARE(lidos.at(1).item.produto, QStringLiteral("A"));
        QCOMPARE(lidos.at(1).item.observacao, QStringLiteral("SEM GELO"));
        QCOMPARE(lidos.at(1).funcionario, std::optional<QString>(QStringLiteral("000001")));
        QCOMPARE(lidos.at(1).momento, item(7, {}).momento);
        d.remover(lidos.at(0));
        QCOMPARE(d.quantidade(), 2);
        QCOMPARE(d.listar().size(), 2);
        QCOMPARE(DiarioLancamentos(d.pasta()).quantidade(), 2); // what another program finds at its start
        QCOMPARE(d.totalDaMesa(7), 20.0);
        QVERIFY(lixo.exists());
    }

    // The store silent: items go to the journal at once and the lookups use
    // the copy; the table is closed at the cashier meanwhile; once the store
    // answers, every item is recorded once, the table opened again, and the
    // waiter told.
    void foraDoArGuardaEEnviaUmaVez()
    {
        QCOMPARE(m_loja->numerosAbertos(), QList<int>{7}); // the map's last reading
        calar();
        // Never selected here: its header as that reading found it.
        QCOMPARE(m_loja->cabecalho(7)->nomeFuncionario, QStringLiteral("ANA"));
        QCOMPARE(m_loja->cabecalho(7)->hora, QStringLiteral("20:00:00"));
        QSignalSpy reaberta(&m_loja->envio(), &EnvioLancamentos::mesaReaberta);
        QSignalSpy concluido(&m_loja->envio(), &EnvioLancamentos::concluido);

        const auto [achados, modo] = m_loja->produtosDigitados(QStringLiteral("chopp"), 1, 2, 0);
        QCOMPARE(achados.size(), 2);
        QCOMPARE(modo, 0);
        QCOMPARE(m_loja->produtosDigitados(QStringLiteral("789100"), 1, 2, 0).first.constFirst().produto, QStringLiteral("CHOPP"));
        QCOMPARE(m_loja->funcionario(QStringLiteral("000002"))->nome, QStringLiteral("BETO"));
        QCOMPARE(m_loja->atendentes().size(), 1);

        QElapsedTimer relogio;
        relogio.start();
        for (int i = 0; i < 3; ++i) {
            Lancamento l = item(7, QStringLiteral("CHOPP %1").arg(i));
            bool antes = false;
            QCOMPARE(m_loja->gravar(l, [&] { antes = true; }).destino, Loja::Destino::NoDiario);
            QVERIFY(antes); // the ticket's step runs for an item in the journal too
        }
        QVERIFY2(relogio.elapsed() < 1000, "gravar com o banco fora não deve esperar o banco");
        QCOMPARE(m_loja->itensGuardados(), 3);
        QCOMPARE(m_loja->cabecalho(7)->total, 30.0);

        // What needs the store's truth says so and changes nothing.
        try {
            m_loja->itensConsumo(7);
            QFAIL("a revisão não deveria abrir sem o banco");
        } catch (const ErroVuvavir &e) {
            QCOMPARE(e.texto(), QStringLiteral("O consumo da mesa precisa do banco da loja; os itens guardados nesta estação serão "
                                               "lançados quando a conexão voltar."));
        }

        // Paid and closed at the cashier while the station was cut off.
        m_banco->exec(QStringLiteral("delete from r000001 where codigo = 7"));
        falarDeNovo();

        QCOMPARE(contar(QStringLiteral("select count(*) from r000002 where cod_mesa = 7")), 3);
        QCOMPARE(contar(QStringLiteral("select count(*) from r000001 where codigo = 7")), 1);
        QCOMPARE(contar(QStringLiteral("select count(*) from vuvavir_lancamento")), 3);
        QCOMPARE(m_banco->valor(QStringLiteral("select produto from r000002 order by codigo limit 1")).toString(), QStringLiteral("CHOPP 0"));
        QCOMPARE(reaberta.size(), 1);
        QCOMPARE(reaberta.constFirst().constFirst().toString(),
                 QStringLiteral("A Mesa 007 foi encerrada no caixa enquanto o banco estava fora: 3 item(ns) lançado(s) nesta "
                                "estação abriram a mesa de novo."));
        QCOMPARE(concluido.size(), 1);
        QCOMPARE(concluido.constFirst().constFirst().toInt(), 3);
    }

    // The first lookup after the store went silent waits its limit, finds
    // the store gone and is answered from the station's copy: the waiter
    // sees the product, not an error.
    void primeiraConsultaNoSilencioUsaACopia_data()
    {
        QTest::addColumn<int>("consulta");
        QTest::newRow("código digitado") << 0;
        QTest::newRow("localizador") << 1;
        QTest::newRow("funcionário") << 2;
        QTest::newRow("atendentes") << 3;
    }
    void primeiraConsultaNoSilencioUsaACopia()
    {
        QFETCH(int, consulta);
        QVERIFY(!m_loja->foraDoAr());
        g_silencio = true;
        QString achado;
        switch (consulta) {
        case 0:
            achado = m_loja->produtosDigitados(QStringLiteral("789100"), 1, 2, 0).first.value(0).produto;
            break;
        case 1:
            achado = m_loja->buscarProdutos(0, QStringLiteral("CHOCO")).value(0).produto;
            break;
        case 2:
            achado = m_loja->funcionario(QStringLiteral("000002")).value_or(Funcionario{}).nome;
            break;
        default:
            achado = m_loja->atendentes().value(0).nome;
        }
        QVERIFY(m_loja->foraDoAr());
        const QStringList esperados{QStringLiteral("CHOPP"), QStringLiteral("CHOCOLATE QUENTE"), QStringLiteral("BETO"), QStringLiteral("ANA")};
        QCOMPARE(achado, esperados.at(consulta));
    }

    // A store on a slow link: a whole batch of the journal takes longer
    // than the time limit and is given up (the server rolls it back); the
    // batches shrink until they fit, instead of the same one sent and given
    // up for ever, and every item goes in once.
    void loteLentoDiminui()
    {
        // Firebird: a call given up is cancelled on the server (MariaDB's
        // would go on and commit behind the station's back).
        CRIAR_BANCO_OU_PULAR(loja, Motor::Firebird, BaseEsquema::Loja);
        loja->exec(QStringLiteral("insert into r000001 (codigo, data, hora, cod_funcionario) values (7, '2026-12-12', '20:00:00', '000001')"));
        Retransmissor rede(QStringLiteral("127.0.0.1"), quint16(loja->server().section(QLatin1Char(':'), -1).toUInt()));
        ConfigConexao config = loja->config();
        config.definir(QStringLiteral("Server"), rede.endereco());
        CanalBanco canal(CanalBanco::Lado::Loja, QStringLiteral("diario_lento"));
        canal.definirConfig(config);
        canal.definirIntervaloSonda(200);
        QTemporaryDir pasta;
        Loja l(canal, canal);
        l.usarDiario(pasta.filePath(QStringLiteral("diario")));
        l.iniciar();
        rede.cortar();
        try {
            l.numerosAbertos();
        } catch (const ErroConexao &) {
        }
        QVERIFY(l.foraDoAr());
        for (int i = 0; i < 30; ++i) {
            Lancamento li = item(7, QStringLiteral("CHOPP %1").arg(i));
            QCOMPARE(l.gravar(li).destino, Loja::Destino::NoDiario);
        }
        rede.definirAtraso(15); // a batch of 25: several seconds; one item: well under 1 s
        rede.voltar();
        QTRY_COMPARE_WITH_TIMEOUT(l.itensGuardados(), 0, 60000);
        QCOMPARE(loja->valor(QStringLiteral("select count(*) from r000002 where cod_mesa = 7")).toInt(), 30);
        QCOMPARE(loja->valor(QStringLiteral("select count(distinct id) from vuvavir_lancamento")).toInt(), 30);
    }

    // A commit whose answer never came: the item stays in the journal, and
    // once the store answers its mark says it is in: nothing recorded twice,
    // nobody had to look.
    void respostaPerdidaResolvidaPelaMarca()
    {
        g_commitDemorado = true;
        QSignalSpy recusado(&m_loja->envio(), &EnvioLancamentos::recusado);
        Lancamento l = item(7, QStringLiteral("PICANHA"), 1, 80);
        QCOMPARE(m_loja->gravar(l).destino, Loja::Destino::NoDiario);
        QVERIFY(m_loja->foraDoAr());
        QCOMPARE(m_loja->itensGuardados(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_loja->itensGuardados(), 0, 10000);
        QCOMPARE(contar(QStringLiteral("select count(*) from r000002 where produto = 'PICANHA'")), 1);
        QCOMPARE(contar(QStringLiteral("select count(*) from vuvavir_lancamento where id = ?"), {l.id}), 1);
        QCOMPARE(recusado.size(), 0); // found by its mark, not refused by the key
    }

    // A mark gives back the key of its item; an id nobody recorded has no
    // mark (what a station asks after losing an answer).
    void marcaDizOItem()
    {
        Lancamento l = item(7, QStringLiteral("CHOPP"));
        QCOMPARE(m_loja->gravar(l).destino, Loja::Destino::NaLoja);
        LancamentosStore marcas(m_banco->conexao());
        const std::optional<QVariant> codigo = marcas.itemMarcado(l.id);
        QVERIFY(codigo);
        QCOMPARE(codigo->toLongLong(), m_banco->valor(QStringLiteral("select codigo from r000002 where produto = 'CHOPP'")).toLongLong());
        const QString outro = QStringLiteral("9b1deb4d-3b7d-4bad-9bdd-2b0d7b3dcb6d");
        QVERIFY(!marcas.itemMarcado(outro));
        QVERIFY(!marcas.marcado(outro));
    }

    // The item that opens a closed table again is in, and the station dies
    // before its sending ends (here: the commit's answer never came, and
    // the program is gone): the next run finds the item in by its mark and
    // still tells the waiter the table was opened again.
    void reaberturaDitaPelaProximaExecucao()
    {
        m_loja->cabecalho(7);
        calar();
        Lancamento l = item(7, QStringLiteral("CAIPIRINHA"));
        QCOMPARE(m_loja->gravar(l).destino, Loja::Destino::NoDiario);
        m_banco->exec(QStringLiteral("delete from r000001 where codigo = 7"));
        QSignalSpy reabertaAntes(&m_loja->envio(), &EnvioLancamentos::mesaReaberta);
        g_commitDemorado = true;
        g_silencio = false;
        // Back, then out again at the reopening item's commit, which is made.
        QTRY_VERIFY_WITH_TIMEOUT(!g_commitDemorado, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_loja->foraDoAr(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(contar(QStringLiteral("select count(*) from vuvavir_lancamento where id = ?"), {l.id}), 1, 5000);
        QCOMPARE(m_loja->itensGuardados(), 1);
        QVERIFY(reabertaAntes.isEmpty());
        m_loja.reset(); // the program dies

        CanalBanco canal(CanalBanco::Lado::Loja, QStringLiteral("diario_loja_de_novo"), abrirComGanchos);
        canal.definirConfig(m_banco->config());
        Loja deNovo(canal, canal);
        deNovo.usarDiario(m_pasta->filePath(QStringLiteral("diario")));
        QSignalSpy reaberta(&deNovo.envio(), &EnvioLancamentos::mesaReaberta);
        deNovo.iniciar();
        QTRY_COMPARE_WITH_TIMEOUT(deNovo.itensGuardados(), 0, 5000);
        QCOMPARE(contar(QStringLiteral("select count(*) from r000002 where produto = 'CAIPIRINHA'")), 1);
        QCOMPARE(reaberta.size(), 1);
        QCOMPARE(reaberta.constFirst().constFirst().toString(),
                 QStringLiteral("A Mesa 007 foi encerrada no caixa enquanto o banco estava fora: 1 item(ns) lançado(s) nesta "
                                "estação abriram a mesa de novo."));
        // Told once: the note goes with it.
        deNovo.envio().enviar();
        QCOMPARE(reaberta.size(), 1);
        QCOMPARE(QDir(m_pasta->filePath(QStringLiteral("diario"))).entryList(QDir::Files).size(), 0);
    }

    // Started again and the store drops while the copy is refreshed: the
    // copy the last run left on disk serves while the store is out.
    void copiaDoDiscoQuandoORefrescoFalha()
    {
        m_loja.reset(); // the last run, which made the copy
        CanalBanco canal(CanalBanco::Lado::Loja, QStringLiteral("diario_loja_reinicio"), abrirComGanchos);
        canal.definirConfig(m_banco->config());
        canal.definirIntervaloSonda(200);
        Loja deNovo(canal, canal);
        deNovo.usarDiario(m_pasta->filePath(QStringLiteral("diario")));
        deNovo.definirCopia(m_pasta->filePath(QStringLiteral("catalogo.db")));
        g_silencioCatalogo = true;
        deNovo.iniciar();
        QVERIFY(deNovo.foraDoAr());
        QVERIFY(deNovo.temCopia());
        QCOMPARE(deNovo.produtosPorCodigo(QStringLiteral("000001")).size(), 1);
        QCOMPARE(deNovo.funcionario(QStringLiteral("000002"))->nome, QStringLiteral("BETO"));
        Lancamento l = item(7, QStringLiteral("CHOPP"));
        QCOMPARE(deNovo.gravar(l).destino, Loja::Destino::NoDiario);
        g_silencioCatalogo = false;
        QTRY_COMPARE_WITH_TIMEOUT(deNovo.itensGuardados(), 0, 10000);
        QCOMPARE(contar(QStringLiteral("select count(*) from vuvavir_lancamento where id = ?"), {l.id}), 1);
    }

    // An item the store refuses for good (its note too long for the
    // column) is kept aside, and the waiter is told which one, where.
    void recusadoDitoPorInteiro()
    {
        calar();
        Lancamento l = item(7, QStringLiteral("CHOPP"), 2);
        l.item.observacao = QString(150, QLatin1Char('X'));
        QCOMPARE(m_loja->gravar(l).destino, Loja::Destino::NoDiario);
        QSignalSpy recusado(&m_loja->envio(), &EnvioLancamentos::recusado);
        falarDeNovo();
        QCOMPARE(recusado.size(), 1);
        QCOMPARE(recusado.constFirst().constFirst().toString(),
                 QStringLiteral("O item %1 (2 x CHOPP) da Mesa/Vuvavir 007, guardado nesta estação, não pôde ser lançado no banco "
                                "da loja: A observação tem 150 caracteres; cabem no máximo 100.\nConfira a mesa e lance-o de novo "
                                "se for preciso.")
                     .arg(l.id));
        QCOMPARE(QDir(m_pasta->filePath(QStringLiteral("diario"))).entryList({QStringLiteral("*%1*.recusado").arg(l.id)}).size(), 1);
        QCOMPARE(contar(QStringLiteral("select count(*) from r000002")), 0);
    }

    // A number opened here while out, that another station opened meanwhile:
    // the items join that opening (one row); a product that left the
    // catalogue meanwhile is recorded as it was taken.
    void numeroAbertoAquiEOutraEstacao()
    {
        calar();
        QVERIFY(!m_loja->cabecalho(50));
        QVERIFY(m_loja->abrirNumero(50, QDateTime(QDate(2026, 12, 12), QTime(21, 5)), QStringLiteral("000001"), QStringLiteral("ANA")));
        QCOMPARE(m_loja->cabecalho(50)->nomeFuncionario, QStringLiteral("ANA"));
        QVERIFY(m_loja->numerosAbertos().contains(50));
        Lancamento l = item(50, QStringLiteral("CHOCOLATE QUENTE"), 2, 7);
        l.item.codProduto = QStringLiteral("000002");
        QCOMPARE(m_loja->gravar(l).destino, Loja::Destino::NoDiario);

        m_banco->exec(QStringLiteral("insert into r000001 (codigo, data, hora, cod_funcionario) values (50, '2026-12-12', '21:06:00', '000002')"));
        m_banco->exec(QStringLiteral("delete from c000025 where codigo = '000002'"));
        QSignalSpy reaberta(&m_loja->envio(), &EnvioLancamentos::mesaReaberta);
        falarDeNovo();

        QCOMPARE(contar(QStringLiteral("select count(*) from r000001 where codigo = 50")), 1);
        QCOMPARE(m_banco->valor(QStringLiteral("select cod_funcionario from r000001 where codigo = 50")).toString(), QStringLiteral("000002"));
        QCOMPARE(contar(QStringLiteral("select count(*) from r000002 where cod_mesa = 50 and produto = 'CHOCOLATE QUENTE' "
                                       "and total = 14 and cod_produto = '000002'")),
                 1);
        QCOMPARE(reaberta.size(), 0);
    }

    // Opened here and nobody else: opened by its first item with the
    // attendant and the moment of the opening.
    void numeroAbertoAquiAbrePeloPrimeiroItem()
    {
        calar();
        QVERIFY(m_loja->abrirNumero(51, QDateTime(QDate(2026, 12, 12), QTime(21, 5, 9)), QStringLiteral("000001"), QStringLiteral("ANA")));
        Lancamento l = item(51, QStringLiteral("CHOPP"));
        m_loja->gravar(l);
        falarDeNovo();
        QCOMPARE(m_banco->valor(QStringLiteral("select cod_funcionario || ' ' || hora from r000001 where codigo = 51")).toString(),
                 QStringLiteral("000001 21:05:09"));
    }

    // Opened here with nothing recorded: the opening itself reaches the
    // store with the map's next reading.
    void numeroAbertoAquiSemItens()
    {
        calar();
        QVERIFY(m_loja->abrirNumero(52, QDateTime(QDate(2026, 12, 12), QTime(21, 7)), QStringLiteral("000001"), QStringLiteral("ANA")));
        QVERIFY(m_loja->numerosAbertos().contains(52));
        g_silencio = false;
        QTRY_VERIFY_WITH_TIMEOUT(!m_loja->foraDoAr(), 10000);
        QCOMPARE(m_loja->numerosAbertos(), (QList<int>{7, 52}));
        QCOMPARE(m_banco->valor(QStringLiteral("select cod_funcionario from r000001 where codigo = 52")).toString(), QStringLiteral("000001"));
        Lancamento l = item(52, QStringLiteral("CHOPP"));
        QCOMPARE(m_loja->gravar(l).destino, Loja::Destino::NaLoja);
    }

    // Online, a refusal (the number closed at another station) keeps nothing
    // in the journal; a recorded item leaves it at once.
    void naLojaNadaFicaNoDiario()
    {
        Lancamento l = item(7, QStringLiteral("CHOPP"));
        QCOMPARE(m_loja->gravar(l).destino, Loja::Destino::NaLoja);
        QCOMPARE(m_loja->itensGuardados(), 0);
        QCOMPARE(contar(QStringLiteral("select count(*) from vuvavir_lancamento where id = ?"), {l.id}), 1);

        m_banco->exec(QStringLiteral("delete from r000002"));
        m_banco->exec(QStringLiteral("delete from r000001 where codigo = 7"));
        Lancamento recusado = item(7, QStringLiteral("CHOPP"));
        QVERIFY_THROWS_EXCEPTION(ErroVuvavir, m_loja->gravar(recusado));
        QCOMPARE(m_loja->itensGuardados(), 0);
        QCOMPARE(contar(QStringLiteral("select count(*) from r000002")), 0);
    }

    // Without the journal ([Offline] Habilitado=0) a silent store refuses
    // the item, as before.
    void semDiarioRecusa()
    {
        Loja semDiario(*m_canal, *m_canal);
        semDiario.iniciar();
        calar();
        Lancamento l = item(7, QStringLiteral("CHOPP"));
        QVERIFY_THROWS_EXCEPTION(ErroConexao, semDiario.gravar(l));
        QVERIFY_THROWS_EXCEPTION(ErroConexao, semDiario.produtosDigitados(QStringLiteral("chopp"), 1, 2, 0));
        g_silencio = false;
    }
};

QTEST_GUILESS_MAIN(TstDiario)
#include "tst_diario.moc"
