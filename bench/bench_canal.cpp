// The store's calls through their worker thread, against the same calls made
// directly on the interface thread, in the same run on MariaDB:
//  1. "Gravar" (insert and commit of an item) and the map's tick (the open
//     numbers), medians; goal: channel / direct <= 1.2;
//  2. the longest time the interface thread's event loop went without
//     running, measured by a 1 ms timer, while the main window does normal
//     work (ticks and recordings; goal <= 16 ms) and through a 30 s silent
//     store (goal <= 50 ms), the window on a relay that goes silent.
//
//   VUVAVIR_SERVERS_ONLY=1 scripts/test build/bench/bench_canal [rounds] [silence seconds]
#include "apoio/retransmissor.h"
#include "aviso_conexao.h"
#include "canal_banco.h"
#include "consulta.h"
#include "edit_numerico.h"
#include "itens_store.h"
#include "loja_bench.h"
#include "mensagens.h"
#include "mesas_store.h"
#include "modulo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

namespace {

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// The longest gap between two runs of the event loop while it lives.
class Pulso
{
public:
    Pulso()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_maior = std::max(m_maior, ms(m_relogio));
            m_relogio.restart();
        });
        m_relogio.start();
        m_timer.start();
    }
    double maior() const { return m_maior; }

private:
    QTimer m_timer;
    QElapsedTimer m_relogio;
    double m_maior = 0;
};

ItemNovo itemDe(int k)
{
    ItemNovo i;
    i.codMesa = 7;
    i.codProduto = QStringLiteral("000012");
    i.produto = QStringLiteral("CAFÉ COM LEITE");
    i.qtde = 1 + k % 3;
    i.unitario = 7.5;
    i.total = i.qtde * i.unitario;
    return i;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto loja = LojaBench::criar(argv[0], QStringLiteral("vuvavir_bench_canal"));
    if (!loja)
        return 2;
    const int rodadas = argc > 1 ? std::max(20, atoi(argv[1])) : 400;
    const int silencio = argc > 2 ? std::max(5, atoi(argv[2])) : 30;
    ConexaoBanco &direta = loja->loja();
    Consulta(direta, QStringLiteral("insert into c000025 (codigo, produto, unidade, precovenda) values ('000012', 'CAFÉ COM LEITE', 'UN', 7.5)"))
        .executar();
    for (int n = 1; n <= 60; ++n)
        (Consulta(direta, QStringLiteral("insert into r000001 (codigo, data, hora, cod_funcionario) values (?, current_date, '20:00:00', '000001')"))
         << n)
            .executar();

    // 1. The thread hop.
    CanalBanco canal(CanalBanco::Lado::Loja, QStringLiteral("bench_canal"));
    canal.definirConfig(direta.config());
    QList<double> gravarDireto, gravarCanal, tickDireto, tickCanal;
    for (int r = -10; r < rodadas; ++r) {
        const ItemNovo item = itemDe(r);
        QElapsedTimer t;
        t.start();
        ItensStore(direta).gravar(item);
        direta.commit();
        const double d = ms(t);
        t.restart();
        canal.executar([item](ConexaoBanco &c) {
            ItensStore(c).gravar(item);
            c.commit();
        });
        const double c = ms(t);
        t.restart();
        const QList<int> a = MesasStore(direta).numerosAbertos();
        const double td = ms(t);
        t.restart();
        const QList<int> b = canal.executar([](ConexaoBanco &cx) { return MesasStore(cx).numerosAbertos(); });
        const double tc = ms(t);
        if (r >= 0) {
            gravarDireto << d;
            gravarCanal << c;
            tickDireto << td;
            tickCanal << tc;
        }
        if (a.size() != b.size())
            return 3;
    }
    std::printf("%d rodadas no MariaDB, medianas em ms; razão = canal / chamada direta\n", rodadas);
    std::printf("%-22s %10s %10s %8s\n", "", "direta", "canal", "razão");
    const auto linha = [](const char *nome, const QList<double> &d, const QList<double> &c) {
        std::printf("%-22s %10.3f %10.3f %8.2f\n", nome, mediana(d), mediana(c), mediana(c) / mediana(d));
    };
    linha("Gravar", gravarDireto, gravarCanal);
    linha("tick do mapa", tickDireto, tickCanal);

    // 2. The window's event loop: normal work, then a silent store.
    Retransmissor rede(QStringLiteral("127.0.0.1"), quint16(direta.config().valor(QStringLiteral("Server")).section(QLatin1Char(':'), -1).toUInt()));
    Mensagens::Teste::ativar();
    AmbientePrincipal ambiente;
    ConfigConexao pelaRede = direta.config();
    pelaRede.definir(QStringLiteral("Server"), rede.endereco());
    ambiente.banco = OpcoesBanco{loja->pdv().config(), pelaRede};
    ambiente.arquivoCfg = loja->pasta(QStringLiteral("cfg.ini"));
    ambiente.pastaDiario = loja->pasta(QStringLiteral("lancamentos_guardados"));
    ambiente.arquivoCopia = loja->pasta(QStringLiteral("catalogo.db"));
    ambiente.impressoraPadrao = QStringLiteral("pdf:") + loja->pasta(QStringLiteral("impressoes"));
    ambiente.terminar = [] {};
    TfrmPrincipal janela(ambiente);
    janela.show();
    QCoreApplication::processEvents();
    janela.lb_mesa->setText(QStringLiteral("007"));

    double maiorNormal = 0;
    {
        const Pulso pulso;
        for (int r = 0; r < 100; ++r) {
            janela.timer_mesa_abertaTimer();
            janela.ed_produto_codigo->setText(QStringLiteral("000012"));
            janela.ed_unitario->setValor(7.5);
            janela.ed_qtde->setValor(1);
            janela.bt_gravar_consumoClick();
            QCoreApplication::processEvents();
        }
        maiorNormal = pulso.maior();
    }

    rede.silenciar();
    QElapsedTimer relogio;
    relogio.start();
    double maiorSilencio = 0;
    {
        const Pulso pulso;
        QTimer::singleShot(0, &janela, [&janela] { janela.timer_mesa_abertaTimer(); });
        while (relogio.elapsed() < silencio * 1000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        maiorSilencio = pulso.maior();
    }
    const bool faixa = janela.avisoConexao().faixa()->isVisible();
    std::printf("\nlaço de eventos da janela, maior intervalo sem rodar (ms):\n");
    std::printf("  trabalho normal (100 ticks e 100 gravações): %.1f (meta <= 16)\n", maiorNormal);
    std::printf("  banco mudo por %d s: %.1f (meta <= 50); faixa \"sem conexão\" %s\n", silencio, maiorSilencio,
                faixa ? "visível" : "AUSENTE");
    rede.voltar();
    return 0;
}
