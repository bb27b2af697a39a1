// Thermal printers without a driver: the ticket as ESC/POS in CP860, the
// target names, and printing to a fake printer on loopback and on a
// pseudo-terminal, with its paper and cover status asked first.
#include "escpos.h"
#include "servico_impressao.h"
#include "ticket_cozinha.h"
#include "tst_escpos_impressora_falsa.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The pt-BR locale makes the ticket write quantities with a decimal comma, so 2.5 comes out as
// "2,5", which is the text ticketEmEscPos looks for under the "Qt" column.
const QLocale kPtBR(QLocale::Portuguese, QLocale::Brazil);

// Every ticket in these tests goes through ticketCozinha with the same locale, so
// EscPos::documento sees the same layout that the program prints.
DocumentoImpresso ticket(const QString &mesa, const QString &produto, double qtde)
{
    return ticketCozinha(PedidoCozinha{mesa, produto, qtde}, kPtBR);
}

// Short waits: the fake printer is on this machine.
PrazosEscPos prazosCurtos()
{
    // Starts from a default-constructed PrazosEscPos and shortens all four limits, so that failing
    // rows (silent, refused or stalled printer) give up quickly; dispositivoQueNaoRecebe lowers
    // escrita further on its own copy.
    PrazosEscPos p;
    p.conexao = 1000;
    p.estado = 300;
    p.estadoDispositivo = 300;
    p.escrita = 2000;
    return p;
}

// The printer lines of an ESC/POS stream, commands removed, as text.
QStringList linhasImpressas(const QByteArray &bytes)
{
    // Strips the command bytes but keeps each newline, so the split below yields one string per
    // printed line.
    QByteArray limpo;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        // Example: for "\x1b!\x08AB", c is ESC and the next byte is not '@', so i moves by 2 onto
        // the parameter byte, and the loop's ++i lands on 'A'.
        if (c == 0x1b) { // ESC @ (1 byte after), ESC t n / ESC ! n (2)
            i += (i + 1 < bytes.size() && bytes.at(i + 1) == '@') ? 1 : 2;
            continue;
        }
        // Skips the three bytes that follow GS (V and its two parameters), so the cut command
        // leaves nothing in the text.
        if (c == 0x1d) { // GS V m n
            i += 3;
            continue;
        }
        limpo.append(c);
    }
    QStringList linhas;
    // fromLatin1 maps each byte to the code point of the same value, so toLatin1 on any line gives
    // back the exact CP860 bytes to compare with paraCp860.
    const QString texto = QString::fromLatin1(limpo); // byte for byte: toLatin1 gives the CP860 back
    // split keeps empty pieces, so blank lines survive; the loops in nomeLongo and observacao use
    // the first blank line as the end of a block.
    for (const QString &l : texto.split(QLatin1Char('\n')))
        linhas.append(l);
    return linhas;
}

} // namespace

// A Qt Test class: each private slot is one test, and each *_data slot feeds rows that its test
// reads with QFETCH. The tests that print build an ImpressoraFalsa, which serves on its own
// thread, so blocking sends can be made from the test thread.
class TstEscPos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs an input text with the exact bytes paraCp860 must return. The last row shows
    // that a newline becomes a space, so a text never starts a printer line on its own.
    void codePage_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("Pao 1,5") << QByteArray("Pao 1,5");
        QTest::newRow("minusculas") << QStringLiteral("éçãõêôáíóúàâü")
                                    << QByteArray("\x82\x87\x84\x94\x88\x93\xa0\xa1\xa2\xa3\x85\x83\x81");
        QTest::newRow("maiusculas") << QStringLiteral("ÉÇÃÕÊÔÁÍÓÚÀÂ")
                                    << QByteArray("\x90\x80\x8e\x99\x89\x8c\x86\x8b\x9f\x96\x91\x8f");
        QTest::newRow("ordinais") << QStringLiteral("1º 2ª") << QByteArray("1\xa7 2\xa6");
        // Letters CP860 lacks print without their accent.
        QTest::newRow("sem acento") << QStringLiteral("Crème brûlée äï") << QByteArray("Cr\x8ame brul\x82\x65 ai");
        QTest::newRow("sem letra") << QStringLiteral("5 €") << QByteArray("5 ?");
        QTest::newRow("quebra") << QStringLiteral("a\nb") << QByteArray("a b");
    }
    void codePage()
    {
        QFETCH(QString, texto);
        QFETCH(QByteArray, bytes);
        QCOMPARE(EscPos::paraCp860(texto), bytes);
    }

    void ticketEmEscPos()
    {
        // The table "007" and the product "Feijoada à moça" are chosen so that the title and the
        // accented product can both be checked on the raw bytes.
        const QByteArray b = EscPos::documento(ticket(QStringLiteral("007"), QStringLiteral("Feijoada à moça"), 2.5));
        QVERIFY(b.startsWith(QByteArray("\x1b@\x1bt\x03", 5)));
        // The explicit lengths here and below keep the trailing zero byte, which a constructor
        // reading a C string would stop at.
        QVERIFY(b.endsWith(QByteArray("\x1dV\x42\x00", 4)));
        // Title in double width and height, emphasised; table without zeros.
        QVERIFY(b.contains(QByteArray("\x1b!\x38PEDIDO MESA - 7\x1b!\x00", 20)));
        // The accented product is in the stream as its CP860 bytes, not as UTF-8.
        QVERIFY(b.contains(QByteArray("Feijoada \x85 mo\x87\x61")));

        const QStringList linhas = linhasImpressas(b);
        // Product and quantity on one line, the quantity in the "Qt" column.
        qsizetype linhaProduto = -1;
        // No break, so linhaProduto ends up at the last line that starts with the product name.
        for (qsizetype i = 0; i < linhas.size(); ++i)
            if (linhas.at(i).trimmed().startsWith(QLatin1String("Feijoada")))
                linhaProduto = i;
        QVERIFY2(linhaProduto >= 0, qPrintable(linhas.join(QLatin1Char(0x7c))));
        // If no header matches, indexOf gives -1 and value(-1) gives an empty string, so the next
        // check fails cleanly instead of reading out of range.
        const QString cabecalho = linhas.value(linhas.indexOf(QRegularExpression(QStringLiteral("^ *Produto +Qt$"))));
        QVERIFY2(!cabecalho.isEmpty(), qPrintable(linhas.join(QLatin1Char('|'))));
        const QString produto = linhas.at(linhaProduto);
        QVERIFY(produto.endsWith(QLatin1String("2,5")));
        // "2,5" centred under "Qt".
        const qsizetype meioQt = cabecalho.indexOf(QLatin1String("Qt")) + 1;
        const qsizetype meioQtde = produto.indexOf(QLatin1String("2,5")) + 1;
        QVERIFY(qAbs(meioQt - meioQtde) <= 1);
        // The rule between the heads and the items.
        QVERIFY(linhas.indexOf(QRegularExpression(QStringLiteral("^-{30,}$"))) > 0);
        // kColunas is the paper width in characters; every line, padding included, must fit in it.
        for (const QString &l : linhas)
            QVERIFY2(l.size() <= EscPos::kColunas, qPrintable(l));
    }

    // A name wider than its column continues below it, nothing cut off.
    void nomeLongo()
    {
        // The name is longer than the product column, so it has to wrap.
        const QString nome = QStringLiteral("Porção de mandioca frita com queijo coalho e melaço de cana");
        const QByteArray b = EscPos::documento(ticket(QStringLiteral("12"), nome, 1));
        const QStringList linhas = linhasImpressas(b);
        qsizetype primeira = -1;
        for (qsizetype i = 0; i < linhas.size(); ++i) {
            if (linhas.at(i).trimmed().startsWith(QLatin1String("Por"))) {
                primeira = i;
                break;
            }
        }
        // Greater than zero because the title lines come before the first product line.
        QVERIFY(primeira > 0);
        // Only the first line of the name carries the quantity; the continuation lines below it
        // must not.
        QVERIFY(linhas.at(primeira).endsWith(QLatin1String(" 1")));
        QVERIFY(!linhas.at(primeira + 1).endsWith(QLatin1String(" 1")));
        // Found exactly once: a word split across two lines would give 0, and a repeated line
        // would give 2.
        QCOMPARE(b.count(EscPos::paraCp860(QStringLiteral("melaço"))), 1);
        // Broken at spaces, as on the page: the whole name, in order.
        QStringList partes;
        // Collects the name's lines up to the first blank line, trims them and removes the
        // trailing quantity.
        for (qsizetype i = primeira; i < linhas.size() && !linhas.at(i).trimmed().isEmpty(); ++i)
            partes.append(linhas.at(i).trimmed().remove(QRegularExpression(QStringLiteral("\\s+1$"))));
        // Joining with single spaces rebuilds the name only if every break fell at one of its
        // single spaces.
        QCOMPARE(partes.join(QLatin1Char(' ')).toLatin1(), EscPos::paraCp860(nome));
    }

    // The waiter's note: under the product line, emphasised, wrapped inside
    // the paper, every word in order; letters outside CP860 lose only their
    // accent. Without a note, no line is added.
    void observacao_data()
    {
        // The rows cover a note that fits on one line, one that must wrap, and one with letters
        // that CP860 lacks.
        QTest::addColumn<QString>("observacao");
        QTest::newRow("curta") << QStringLiteral("SEM CEBOLA");
        QTest::newRow("longa quebra") << QStringLiteral("SEM CEBOLA, SEM TOMATE, PÃO SEM GERGELIM, PONTO DA CARNE MAL PASSADO, "
                                                        "MOLHO À PARTE E BATATA BEM SEQUINHA");
        QTest::newRow("fora do CP860") << QStringLiteral("Crème brûlée sem açúcar");
    }
    void observacao()
    {
        QFETCH(QString, observacao);
        const QByteArray semNota = EscPos::documento(ticket(QStringLiteral("007"), QStringLiteral("X-Burguer"), 1));
        // The fourth field of PedidoCozinha carries the note; everything else matches semNota.
        const QByteArray b = EscPos::documento(ticketCozinha(PedidoCozinha{QStringLiteral("007"), QStringLiteral("X-Burguer"), 1, observacao}, kPtBR));
        QVERIFY(!semNota.contains("OBS"));
        // The baseline has neither "OBS" nor the emphasis sequence, so the checks below can only
        // be matching the note.
        QVERIFY(!semNota.contains(QByteArray("\x1b!\x08", 3)));

        const QStringList linhas = linhasImpressas(b);
        // The product line is the name padded out to the quantity at the end of the line.
        const qsizetype produto = linhas.indexOf(QRegularExpression(QStringLiteral("^ *X-Burguer +1$")));
        QVERIFY2(produto > 0, qPrintable(linhas.join(QLatin1Char('|'))));
        QVERIFY2(linhas.value(produto + 1).trimmed().startsWith(QLatin1String("OBS: ")), qPrintable(linhas.join(QLatin1Char('|'))));
        QStringList partes;
        // The note runs from the line under the product to the first blank line, and each of its
        // lines must fit the paper width.
        for (qsizetype i = produto + 1; i < linhas.size() && !linhas.at(i).trimmed().isEmpty(); ++i) {
            QVERIFY2(linhas.at(i).size() <= EscPos::kColunas, qPrintable(linhas.at(i)));
            partes.append(linhas.at(i).trimmed());
        }
        QCOMPARE(partes.join(QLatin1Char(' ')).toLatin1(), EscPos::paraCp860(QStringLiteral("OBS: ") + observacao));
        // Each of its lines emphasised, and back to normal after it.
        for (const QString &parte : std::as_const(partes))
            QVERIFY(b.contains(QByteArray("\x1b!\x08", 3) + parte.toLatin1() + QByteArray("\x1b!\x00", 3)));
        // The rest of the ticket is the ticket without a note.
        QVERIFY(b.startsWith(semNota.left(semNota.indexOf("X-Burguer"))));
    }

    // The rows give a printer name and the destination it must parse into; the ints hold enum
    // values because QFETCH columns take the int type.
    void nomes_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("endereco");
        QTest::addColumn<int>("porta");
        QTest::addColumn<QString>("descricao");
        using T = DestinoImpressao::Tipo;
        // With no port given, the port is 9100.
        QTest::newRow("rede sem porta") << QStringLiteral("escpos://192.168.0.50") << int(T::EscPosRede)
                                        << QStringLiteral("192.168.0.50") << 9100
                                        << QStringLiteral("impressora térmica 192.168.0.50:9100");
        // Surrounding spaces, a trailing slash and an upper-case scheme are all accepted.
        QTest::newRow("rede com porta") << QStringLiteral(" ESCPOS://cozinha.local:9101/ ") << int(T::EscPosRede)
                                        << QStringLiteral("cozinha.local") << 9101
                                        << QStringLiteral("impressora térmica cozinha.local:9101");
        // The brackets are dropped from endereco and put back in descricao, so the port stays
        // readable.
        QTest::newRow("ipv6") << QStringLiteral("escpos://[::1]:9200") << int(T::EscPosRede) << QStringLiteral("::1")
                              << 9200 << QStringLiteral("impressora térmica [::1]:9200");
        // A port above 65535 becomes 0 instead of being cut to 16 bits.
        QTest::newRow("porta ruim") << QStringLiteral("escpos://host:99999") << int(T::EscPosRede)
                                    << QStringLiteral("host") << 0 << QStringLiteral("impressora térmica host:0");
        QTest::newRow("usb") << QStringLiteral("escpos:/dev/usb/lp0") << int(T::EscPosDispositivo)
                             << QStringLiteral("/dev/usb/lp0") << 0 << QStringLiteral("impressora térmica /dev/usb/lp0");
        QTest::newRow("serial") << QStringLiteral("escpos:/dev/ttyUSB0") << int(T::EscPosDispositivo)
                                << QStringLiteral("/dev/ttyUSB0") << 0
                                << QStringLiteral("impressora térmica /dev/ttyUSB0");
        // The "@19200" speed goes into porta but is not shown in descricao.
        QTest::newRow("serial com velocidade") << QStringLiteral("escpos:/dev/ttyUSB0@19200") << int(T::EscPosDispositivo)
                                               << QStringLiteral("/dev/ttyUSB0") << 19200
                                               << QStringLiteral("impressora térmica /dev/ttyUSB0");
        QTest::newRow("serial windows") << QStringLiteral("escpos:COM3") << int(T::EscPosDispositivo) << QStringLiteral("COM3")
                                        << 0 << QStringLiteral("impressora térmica COM3");
    }
    void nomes()
    {
        QFETCH(QString, nome);
        QFETCH(int, tipo);
        QFETCH(QString, endereco);
        QFETCH(int, porta);
        QFETCH(QString, descricao);
        const DestinoImpressao d = DestinoImpressao::deNome(nome);
        QCOMPARE(int(d.tipo), tipo);
        QCOMPARE(d.endereco, endereco);
        QCOMPARE(d.porta, porta);
        QCOMPARE(d.descricao(), descricao);
        // paraNome must give a name that parses back to an equal destination, for every row.
        QCOMPARE(DestinoImpressao::deNome(d.paraNome()), d);
    }

    void imprimir_data()
    {
        QTest::addColumn<int>("forma");
        QTest::addColumn<int>("estado");
        QTest::addColumn<bool>("ligada");
        QTest::addColumn<QString>("motivo"); // empty: printed
        using F = ImpressoraFalsa::Forma;
        using E = ImpressoraFalsa::Estado;
        QTest::newRow("rede pronta") << int(F::Rede) << int(E::Pronta) << true << QString();
        QTest::newRow("rede sem papel") << int(F::Rede) << int(E::SemPapel) << true << QStringLiteral("sem papel");
        QTest::newRow("rede tampa aberta") << int(F::Rede) << int(E::TampaAberta) << true << QStringLiteral("tampa aberta");
        // Over the network, a status request that gets no answer fails the ticket.
        QTest::newRow("rede muda") << int(F::Rede) << int(E::Muda) << true << QStringLiteral("não respondeu ao pedido de estado");
        // Switched off before the print: the connection is refused.
        QTest::newRow("rede desligada") << int(F::Rede) << int(E::Pronta) << false << QStringLiteral("conexão foi recusada");
        QTest::newRow("terminal pronto") << int(F::Terminal) << int(E::Pronta) << true << QString();
        QTest::newRow("terminal sem papel") << int(F::Terminal) << int(E::SemPapel) << true << QStringLiteral("sem papel");
        QTest::newRow("terminal tampa aberta") << int(F::Terminal) << int(E::TampaAberta) << true << QStringLiteral("tampa aberta");
        // A one-way device cannot say: the ticket is sent.
        QTest::newRow("terminal muda") << int(F::Terminal) << int(E::Muda) << true << QString();
    }
    void imprimir()
    {
        QFETCH(int, forma);
        QFETCH(int, estado);
        QFETCH(bool, ligada);
        QFETCH(QString, motivo);
        ImpressoraFalsa impressora{ImpressoraFalsa::Forma(forma)};
        impressora.definirEstado(ImpressoraFalsa::Estado(estado));
        // desligar returns once the printer's thread has closed its listener, or after about two
        // seconds of 1 ms waits, so the refusal is in place before the send.
        if (!ligada)
            impressora.desligar();
        const DocumentoImpresso doc = ticket(QStringLiteral("031"), QStringLiteral("Pão de queijo"), 3);
        // The name carries the fake printer's own address: the port the system gave it, or its
        // pseudo-terminal path.
        const DestinoImpressao destino = DestinoImpressao::deNome(impressora.nome());

        const ResultadoImpressao r = imprimirComPrazos(doc, destino, prazosCurtos());
        const QByteArray esperado = EscPos::documento(doc);
        if (motivo.isEmpty()) {
            QVERIFY2(r.ok(), qPrintable(r.erro));
            // Bytes are recorded on the fake printer's thread, so the test polls until they show
            // up.
            QTRY_COMPARE(impressora.recebido(), esperado);
        } else {
            QCOMPARE(r.estado, ResultadoImpressao::Estado::Falhou);
            QVERIFY2(r.erro.contains(motivo), qPrintable(r.erro));
            QVERIFY2(r.erro.contains(destino.descricao()), qPrintable(r.erro));
            // Gives any late bytes time to arrive before checking that no part of the ticket got
            // through.
            QTest::qWait(50);
            QVERIFY(!impressora.recebido().contains(EscPos::paraCp860(QStringLiteral("Pão de queijo"))));
        }
        // Every network row that is switched on must have asked for status at least once,
        // including the rows that fail.
        if (ligada && forma == int(ImpressoraFalsa::Forma::Rede))
            QVERIFY(impressora.pedidosDeEstado() >= 1);
    }

    // Printed means confirmed: the status is asked again behind the last
    // byte, and a printer that resets before answering it (in the middle
    // of the ticket or right after it) has not printed it for sure.
    void confirmacaoDepoisDoUltimoByte_data()
    {
        // The int holds an ImpressoraFalsa::Queda value, cast back in the test.
        QTest::addColumn<int>("queda"); // -1: none
        QTest::addColumn<QString>("motivo");
        QTest::newRow("confirmado") << -1 << QString();
        QTest::newRow("queda antes do fim") << int(ImpressoraFalsa::Queda::AntesDoFim) << QStringLiteral("pode ter saído pela metade");
        QTest::newRow("queda depois do fim") << int(ImpressoraFalsa::Queda::DepoisDoFim) << QStringLiteral("pode ter saído pela metade");
    }
    void confirmacaoDepoisDoUltimoByte()
    {
        QFETCH(int, queda);
        QFETCH(QString, motivo);
        ImpressoraFalsa impressora;
        // Only the next connection that carries a ticket is reset.
        if (queda >= 0)
            impressora.derrubar(ImpressoraFalsa::Queda(queda));
        const QByteArray bytes = EscPos::documento(ticket(QStringLiteral("9"), QStringLiteral("Baião de dois"), 1));
        bool talvez = false;
        // An empty return means sent and confirmed; talvez is set when the ticket may have printed
        // in part.
        const QString erro = enviarEscPos(bytes, DestinoImpressao::deNome(impressora.nome()), prazosCurtos(), &talvez);
        if (motivo.isEmpty()) {
            QVERIFY2(erro.isEmpty(), qPrintable(erro));
            QVERIFY(!talvez);
            // Paper and cover before, the confirmation after.
            QCOMPARE(impressora.pedidosDeEstado(), 3);
            QCOMPARE(impressora.recebido(), bytes);
        } else {
            QVERIFY2(erro.contains(motivo), qPrintable(erro));
            QVERIFY(talvez);
            // Exactly one reset was made, so the error comes from that single drop and not from a
            // retry that also failed.
            QCOMPARE(impressora.quedasFeitas(), 1);
        }
    }

    // A device that is not a serial port (a USB printer's device file; here
    // a plain file stands for it) is only written: sent counts as printed.
    void arquivoDeDispositivo()
    {
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(QStringLiteral("lp0"));
        {
            // Creates the empty file that stands in for the device.
            QFile f(arquivo);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QByteArray bytes = EscPos::documento(ticket(QStringLiteral("3"), QStringLiteral("Tacacá"), 1));
        // Starts as true, so the check below proves that enviarEscPos cleared it.
        bool talvez = true;
        const QString erro = enviarEscPos(bytes, DestinoImpressao::deNome(QStringLiteral("escpos:") + arquivo), prazosCurtos(), &talvez);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QVERIFY(!talvez);
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file holds exactly the ticket, with no status requests mixed in, because nothing is
        // asked of a plain file.
        QCOMPARE(f.readAll(), bytes);
        // Missing: said so.
        const QString falta = enviarEscPos(bytes, DestinoImpressao::deNome(QStringLiteral("escpos:") + pasta.filePath(QStringLiteral("nada"))));
        QVERIFY2(falta.contains(QStringLiteral("não pôde ser aberto")), qPrintable(falta));
    }

    // A device that takes nothing more (a USB printer out of paper; here a
    // pipe): the write limit holds and the ticket comes back as not
    // printed, never held out of sight.
    void dispositivoQueNaoRecebe_data()
    {
        QTest::addColumn<bool>("comLeitor");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<bool>("talvez");
        // The reader exists but never reads, so the send stalls on a full pipe; nothing counts as
        // possibly printed.
        QTest::newRow("lido por ninguém, cheio") << true << "a impressora parou de receber" << false;
        // With no reader, the FIFO cannot be opened for writing.
        QTest::newRow("sem ninguém do outro lado") << false << "não pôde ser aberto" << false;
    }
    void dispositivoQueNaoRecebe()
    {
        QFETCH(bool, comLeitor);
        QFETCH(QString, motivo);
        QFETCH(bool, talvez);
        QTemporaryDir pasta;
        const QString fifo = pasta.filePath(QStringLiteral("lp0"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        int leitor = -1;
        if (comLeitor) {
            // Opened, never read; what was already sent fills the pipe.
            leitor = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
            QVERIFY(leitor >= 0);
            // Opening the write end without blocking succeeds only because a reader is already
            // open.
            const int cheio = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            QVERIFY(cheio >= 0);
            const QByteArray lixo(4096, 'x');
            // Writes until the kernel refuses more: write returns -1 once the pipe buffer is full,
            // while partial writes keep the loop going.
            while (::write(cheio, lixo.constData(), size_t(lixo.size())) > 0) {
            }
            ::close(cheio);
        }
        // The reader stays open for the whole send, which keeps the pipe full but not broken, and
        // the guard closes it even if a check returns early.
        const auto fechar = qScopeGuard([leitor] {
            if (leitor >= 0)
                ::close(leitor);
        });
        PrazosEscPos prazos = prazosCurtos();
        // A shorter write limit than prazosCurtos' own, so the stall has to end through this
        // limit, well within the bound checked below.
        prazos.escrita = 500;
        const QByteArray bytes = EscPos::documento(ticket(QStringLiteral("3"), QStringLiteral("Tacacá"), 1));
        // Starts as true to prove that the failed send clears it.
        bool talvezImpresso = true;
        QElapsedTimer relogio;
        relogio.start();
        const QString erro = enviarEscPos(bytes, DestinoImpressao::deNome(QStringLiteral("escpos:") + fifo), prazos, &talvezImpresso);
        QVERIFY2(relogio.elapsed() < 5000, qPrintable(QString::number(relogio.elapsed())));
        QVERIFY2(erro.contains(motivo), qPrintable(erro));
        QCOMPARE(talvezImpresso, talvez);
    }

    // A copy sent again: "REIMPRESSÃO" on its own line under the title,
    // the rest as it was.
    void reimpressao()
    {
        const DocumentoImpresso doc = ticket(QStringLiteral("007"), QStringLiteral("Moqueca"), 2);
        const QStringList antes = linhasImpressas(EscPos::documento(doc));
        const QByteArray marcado = EscPos::documento(comReimpressao(doc));
        const QStringList depois = linhasImpressas(marcado);
        // The plain copy has no marker, so the marker must come from comReimpressao.
        QVERIFY(!antes.join(QLatin1Char('\n')).contains(QLatin1String("REIMPRESS")));
        const qsizetype titulo = depois.indexOf(QRegularExpression(QStringLiteral("^ *PEDIDO MESA - 7$")));
        QVERIFY2(titulo >= 0, qPrintable(depois.join(QLatin1Char('|'))));
        QCOMPARE(depois.value(titulo + 1).trimmed().toLatin1(), EscPos::paraCp860(QStringLiteral("REIMPRESSÃO")));
        // Emphasised, normal size.
        QVERIFY(marcado.contains(QByteArray("\x1b!\x08") + EscPos::paraCp860(QStringLiteral("REIMPRESSÃO"))));
        // Removing the marker line must leave exactly the original lines.
        QStringList semMarca = depois;
        semMarca.removeAt(titulo + 1);
        QCOMPARE(semMarca, antes);
        // The first page grows by 5 in its own height units to make room for the extra line.
        QCOMPARE(comReimpressao(doc).paginas.first().tamanho.height(), doc.paginas.first().tamanho.height() + 5);
    }

    // Through the service on its worker: back on this thread with the result.
    void pelaFilaDeImpressao()
    {
        ImpressoraFalsa impressora;
        ServicoImpressao servico;
        // Set by the callback; it stays empty until the result is delivered.
        std::optional<ResultadoImpressao> r;
        servico.imprimir(ticket(QStringLiteral("5"), QStringLiteral("Guaraná"), 2),
                         DestinoImpressao::deNome(impressora.nome()), [&r](const ResultadoImpressao &x) { r = x; });
        // QTRY_VERIFY runs the event loop while it waits, which lets the callback reach this
        // thread.
        QTRY_VERIFY(r.has_value());
        QVERIFY2(r->ok(), qPrintable(r->erro));
        QTRY_VERIFY(impressora.recebido().contains(EscPos::paraCp860(QStringLiteral("Guaraná"))));
    }
};

// Builds the application object and runs each private slot in order, each *_data slot before its
// test.
QTEST_MAIN(TstEscPos)
#include "tst_escpos.moc"
