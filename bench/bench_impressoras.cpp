// A kitchen ticket to a thermal printer on the network (a fake ESC/POS
// printer on loopback): "Gravar" on MariaDB, through the outbox, and the
// time from "Gravar" giving the waiter back the control to the last byte
// of the ticket at the printer. Baselines of the same run: the bare insert
// of the same row (for "Gravar") and the same bytes sent straight to the
// printer on this thread, status requests included (for the ticket). The
// status round trip a ticket now waits for behind its last byte (DLE EOT
// and its answer on an open connection) is measured on its own.
//   VUVAVIR_SERVERS_ONLY=1 scripts/test build/bench/bench_impressoras [runs]
#include "consulta.h"
#include "edit_numerico.h"
#include "escpos.h"
#include "loja_bench.h"
#include "botao_glow.h"
#include "mapa_mesas.h"
#include "pedidos_pendentes.h"
#include "servico_impressao.h"
#include "ticket_cozinha.h"
#include "tst_escpos_impressora_falsa.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <thread>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true); // the outbox in a test folder
    auto loja = LojaBench::criar(argv[0], QStringLiteral("vuvavir_bench_impressoras"));
    if (!loja)
        return 2;
    Consulta(loja->loja(), QStringLiteral("insert into r000001 (codigo, hora) values (7, '20:00:00')")).executar();
    ImpressoraFalsa impressora;
    auto janela = loja->abrirJanela(impressora.nome());
    janela->mapa().botao(7)->click();

    const QString produto = QStringLiteral("FEIJOADA COMPLETA");
    const DocumentoImpresso doc = ticketCozinha({QStringLiteral("007"), produto, 2});
    const QByteArray bytes = EscPos::documento(doc);
    const DestinoImpressao destino = DestinoImpressao::deNome(impressora.nome());

    const int rodadas = argc > 1 ? std::max(5, atoi(argv[1])) : 200;
    QList<double> gravar, ateBytes, bruto, direto;
    int em5ms = 0;
    for (int r = 0; r < rodadas; ++r) {
        impressora.limpar();
        janela->ed_produto_codigo->setText(QStringLiteral("000001"));
        janela->ed_produto_nome->setText(produto);
        janela->ed_qtde->setValor(2);
        janela->ed_unitario->setValor(39.9);
        QElapsedTimer t;
        t.start();
        janela->bt_gravar_consumoClick();
        gravar.append(double(t.nsecsElapsed()) / 1e6);
        QElapsedTimer depois;
        depois.start();
        while (impressora.recebido().size() < bytes.size() && depois.elapsed() < 5000)
            std::this_thread::yield();
        const double ms = double(depois.nsecsElapsed()) / 1e6;
        ateBytes.append(ms);
        if (ms <= 5.0)
            ++em5ms;
        QTest::qWait(2); // the worker's answer back to the window

        t.restart();
        (Consulta(loja->loja(), QStringLiteral("insert into r000002 (cod_mesa, cod_produto, qtde, unitario, total, produto, cancelado) "
                                               "values (?, ?, ?, ?, ?, ?, 0)"))
         << 8 << QStringLiteral("000001") << 2.0 << 39.9 << 79.8 << produto)
            .executar();
        bruto.append(double(t.nsecsElapsed()) / 1e6);

        impressora.limpar();
        t.restart();
        const QString erro = enviarEscPos(bytes, destino);
        while (erro.isEmpty() && impressora.recebido().size() < bytes.size() && t.elapsed() < 5000)
            std::this_thread::yield();
        direto.append(double(t.nsecsElapsed()) / 1e6);
        if (!erro.isEmpty()) {
            std::fprintf(stderr, "envio direto falhou: %s\n", qUtf8Printable(erro));
            return 1;
        }
    }
    // The confirmation behind the last byte: one status question and its
    // answer on an open connection.
    QList<double> idaEVolta;
    {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(destino.porta));
        if (!s.waitForConnected(3000)) {
            std::fprintf(stderr, "conexão à impressora falsa falhou\n");
            return 1;
        }
        for (int r = 0; r < rodadas; ++r) {
            QElapsedTimer t;
            t.start();
            s.write(EscPos::kPedirOffline, 3);
            s.waitForBytesWritten(1000);
            while (s.bytesAvailable() < 1 && s.waitForReadyRead(1000)) {
            }
            s.readAll();
            idaEVolta.append(double(t.nsecsElapsed()) / 1e6);
        }
    }
    const double mg = mediana(gravar), mt = mediana(ateBytes), mb = mediana(bruto), md = mediana(direto);
    std::printf("%d rodadas, ticket de %lld bytes ESC/POS (CP860) a uma impressora falsa em 127.0.0.1\n", rodadas,
                qlonglong(bytes.size()));
    std::printf("Gravar (thread da interface, até devolver o controle): mediana %.2f ms; base insert simples %.2f ms; razão %.1fx\n",
                mg, mb, mg / mb);
    std::printf("Do fim do Gravar ao último byte na impressora:          mediana %.2f ms; %d de %d (%.0f%%) em até 5 ms\n", mt,
                em5ms, rodadas, 100.0 * em5ms / rodadas);
    std::printf("  base: os mesmos bytes enviados direto (estado antes e confirmação depois): mediana %.2f ms; razão %.1fx\n", md, mt / md);
    std::printf("Confirmação depois do último byte (pedido de estado e resposta, loopback): mediana %.3f ms; máximo %.3f ms\n",
                mediana(idaEVolta), *std::max_element(idaEVolta.cbegin(), idaEVolta.cend()));
    std::printf("Pedidos não impressos ao fim: %d\n", PedidosPendentes(PedidosPendentes::pastaPadrao()).quantidade());
    return 0;
}
