#include "servico_impressao.h"

#include "disco_local.h"
#include "escpos.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QBuffer>
#include <QFile>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>

#include <mutex>

namespace {

ResultadoImpressao falha(const DestinoImpressao &destino, const QString &motivo)
{
    return {ResultadoImpressao::Estado::Falhou, QStringLiteral("Não foi possível imprimir na %1: %2").arg(destino.descricao(), motivo), {},
            false};
}

ResultadoImpressao imprimirEmPdf(const DocumentoImpresso &documento, const DestinoImpressao &destino)
{
    if (destino.pasta.isEmpty())
        return falha(destino, QStringLiteral("a pasta não foi informada (use pdf:PASTA)."));
    if (!QDir().mkpath(destino.pasta))
        return falha(destino, QStringLiteral("a pasta não pôde ser criada."));

    // The whole PDF is made in memory and written under a hidden temporary
    // name; it takes its final name only when complete, so whoever watches
    // the folder never sees half a ticket.
    QByteArray bytes;
    bool desenhou = false;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setCreator(QStringLiteral("Vuvavir"));
        pdf.setTitle(documento.titulo);
        desenhou = desenharDocumento(documento, pdf);
    }
    if (!desenhou)
        return falha(destino, QStringLiteral("falha ao desenhar o PDF."));

    const QDir pasta(destino.pasta);
    QTemporaryFile temporario(pasta.filePath(QStringLiteral(".vuvavir-XXXXXX.parcial")));
    // On the disk before the ticket leaves the outbox: a power cut after
    // that must find the file whole.
    if (!temporario.open() || temporario.write(bytes) != bytes.size() || !temporario.flush() || !sincronizarArquivo(temporario))
        return falha(destino, QStringLiteral("o arquivo não pôde ser gravado em %1 (%2).")
                                  .arg(QDir::toNativeSeparators(destino.pasta), temporario.errorString()));
    temporario.close();

    // Each job a new file: renaming never replaces an existing file, so
    // neither a second job in the same second nor another station writing
    // to the same folder overwrites an earlier ticket.
    const QDateTime quando = documento.momento.isValid() ? documento.momento : QDateTime::currentDateTime();
    const QString momento = quando.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    for (int n = 1; n < 10000; ++n) {
        const QString nome = pasta.filePath(QStringLiteral("%1_%2.pdf").arg(momento).arg(n, 3, 10, QLatin1Char('0')));
        if (QFile::exists(nome))
            continue;
        // The name is taken only if free (another job of this station or
        // another may take it meanwhile): no earlier ticket is replaced.
        bool ocupado = false;
        QString erro;
        if (renomearSemSubstituir(temporario.fileName(), nome, ocupado, erro)) {
            temporario.setAutoRemove(false); // its file now has the final name
            if (!sincronizarPasta(destino.pasta))
                return falha(destino, QStringLiteral("a pasta %1 não pôde ser sincronizada com o disco.")
                                          .arg(QDir::toNativeSeparators(destino.pasta)));
            return {ResultadoImpressao::Estado::Impresso, {}, nome, false};
        }
        if (!ocupado)
            return falha(destino, QStringLiteral("o arquivo não pôde ser gravado em %1 (%2).")
                                      .arg(QDir::toNativeSeparators(destino.pasta), erro));
    }
    return falha(destino, QStringLiteral("nenhum nome de arquivo livre em %1.").arg(QDir::toNativeSeparators(destino.pasta)));
}

ResultadoImpressao imprimirNaImpressora(const DocumentoImpresso &documento, const DestinoImpressao &destino)
{
    // QPrinter::setPrinterName keeps the default printer when the name is
    // unknown; the job would come out at the wrong station.
    const QPrinterInfo info = destino.tipo == DestinoImpressao::Tipo::Padrao ? QPrinterInfo::defaultPrinter()
                                                                             : QPrinterInfo::printerInfo(destino.nome);
    if (info.isNull()) {
        if (destino.tipo == DestinoImpressao::Tipo::Padrao)
            return {ResultadoImpressao::Estado::Falhou,
                    QStringLiteral("Não foi possível imprimir: nenhuma impressora padrão configurada nesta estação."),
                    {}};
        return falha(destino, QStringLiteral("ela não está instalada nesta estação."));
    }
    QPrinter impressora(info, QPrinter::HighResolution);
    impressora.setFullPage(true);
    impressora.setDocName(documento.titulo);
    impressora.setCreator(QStringLiteral("Vuvavir"));
    if (!desenharDocumento(documento, impressora) || impressora.printerState() == QPrinter::Error)
        return falha(destino, QStringLiteral("a impressora recusou o trabalho."));
    return {ResultadoImpressao::Estado::Impresso, {}, {}};
}

QString chaveDoDestino(const DestinoImpressao &d)
{
    switch (d.tipo) {
    case DestinoImpressao::Tipo::Padrao:
        return QStringLiteral("padrao");
    case DestinoImpressao::Tipo::Nomeada:
        return QStringLiteral("impressora:") + d.nome;
    case DestinoImpressao::Tipo::Pdf:
    case DestinoImpressao::Tipo::EscPosRede:
    case DestinoImpressao::Tipo::EscPosDispositivo:
        return d.paraNome();
    }
    return {};
}

QString textoDoPrazo(int ms)
{
    if (ms % 1000 == 0)
        return QStringLiteral("%1 s").arg(ms / 1000);
    return QStringLiteral("%1 ms").arg(ms);
}

} // namespace

ResultadoImpressao imprimirNoDestino(const DocumentoImpresso &documento, const DestinoImpressao &destino)
{
    return imprimirComPrazos(documento, destino, PrazosEscPos{});
}

ResultadoImpressao imprimirComPrazos(const DocumentoImpresso &documento, const DestinoImpressao &destino,
                                     const PrazosEscPos &prazos)
{
    // An empty PDF or spool job would pass for a printed ticket.
    if (documento.paginas.isEmpty())
        return falha(destino, QStringLiteral("o documento não tem páginas."));
    if (destino.tipo == DestinoImpressao::Tipo::Pdf)
        return imprimirEmPdf(documento, destino);
    if (destino.tipo == DestinoImpressao::Tipo::EscPosRede || destino.tipo == DestinoImpressao::Tipo::EscPosDispositivo) {
        bool talvez = false;
        if (const QString motivo = enviarEscPos(EscPos::documento(documento), destino, prazos, &talvez); !motivo.isEmpty()) {
            ResultadoImpressao r = falha(destino, motivo);
            r.talvezImpresso = talvez;
            return r;
        }
        return {ResultadoImpressao::Estado::Impresso, {}, {}, false};
    }
    return imprimirNaImpressora(documento, destino);
}

struct ServicoImpressao::Trabalho
{
    quint64 id = 0;
    DocumentoImpresso documento;
    DestinoImpressao destino;
    Retorno aoFim;
    std::function<void()> aoComecar;
};

// The way back to the service; servico is cleared when the service goes, so
// a worker that outlives it posts nothing.
struct ServicoImpressao::Canal
{
    std::mutex mutex;
    ServicoImpressao *servico = nullptr;
};

ServicoImpressao::ServicoImpressao(const QString &nomePadrao, QObject *pai)
    : ServicoImpressao(nomePadrao, imprimirNoDestino, pai)
{
}

ServicoImpressao::ServicoImpressao(const QString &nomePadrao, Escritor escritor, QObject *pai)
    : QObject(pai), m_nomePadrao(nomePadrao), m_escritor(std::move(escritor)), m_canal(std::make_shared<Canal>())
{
    m_canal->servico = this;
}

ServicoImpressao::~ServicoImpressao()
{
    {
        const std::lock_guard trava(m_canal->mutex);
        m_canal->servico = nullptr;
    }
    // Jobs queued before the service went are still printed, all of them
    // within one closing time; a hung printer's worker is left behind.
    const QDeadlineTimer limite(m_prazoEncerramento);
    for (const auto &[chave, trabalhador] : m_trabalhadores)
        trabalhador->parar(static_cast<int>(limite.remainingTime()));
}

void ServicoImpressao::imprimir(DocumentoImpresso documento, const DestinoImpressao &destino, QObject *contexto, Retorno retorno)
{
    imprimir(std::move(documento), destino, contexto, std::move(retorno), Retorno());
}

void ServicoImpressao::imprimir(DocumentoImpresso documento, const DestinoImpressao &destino, QObject *contexto, Retorno retorno,
                                Retorno aoFim, std::function<void()> aoComecar)
{
    const DestinoImpressao real = resolver(destino);
    const quint64 id = m_proximoId++;
    m_pendentes.insert(id, {contexto ? contexto : this, std::move(retorno), real});

    std::unique_ptr<ThreadTrabalho> &t = m_trabalhadores[chaveDoDestino(real)];
    if (!t) {
        // Drawing a long document takes a whole time slice: the worker must
        // not take the processor from the window that handed the job over.
        t = std::make_unique<ThreadTrabalho>(QStringLiteral("impressão em %1").arg(real.descricao()),
                                             ThreadTrabalho::Prioridade::Fundo);
    }
    t->enfileirar([trabalho = Trabalho{id, std::move(documento), real, std::move(aoFim), std::move(aoComecar)}, canal = m_canal,
                   escritor = m_escritor] { trabalhar(trabalho, *canal, escritor); });

    if (m_prazoResposta > 0)
        QTimer::singleShot(m_prazoResposta, this, [this, id] { expirar(id); });
}

ResultadoImpressao ServicoImpressao::imprimirAgora(const DocumentoImpresso &documento, const DestinoImpressao &destino) const
{
    return executar(m_escritor, documento, resolver(destino));
}

void ServicoImpressao::trabalhar(const Trabalho &t, Canal &canal, const Escritor &escritor)
{
    if (t.aoComecar) {
        try {
            t.aoComecar();
        } catch (...) {
            qWarning("Falha ao registrar o início da impressão %llu.", t.id);
        }
    }
    const ResultadoImpressao r = executar(escritor, t.documento, t.destino);
    if (t.aoFim) {
        try {
            t.aoFim(r);
        } catch (...) {
            qWarning("Falha ao registrar o resultado da impressão %llu.", t.id);
        }
    }
    const std::lock_guard trava(canal.mutex);
    if (ServicoImpressao *s = canal.servico) {
        const quint64 id = t.id;
        QMetaObject::invokeMethod(s, [s, id, r] { s->concluir(id, r); }, Qt::QueuedConnection);
    } else if (!r.ok()) {
        qWarning("%s", qUtf8Printable(r.erro));
    }
}

ResultadoImpressao ServicoImpressao::executar(const Escritor &escritor, const DocumentoImpresso &documento,
                                              const DestinoImpressao &destino)
{
    // An exception must not end a worker thread (std::terminate) nor pass
    // for a printed job.
    try {
        return escritor(documento, destino);
    } catch (const std::exception &e) {
        return falha(destino, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return falha(destino, QStringLiteral("erro inesperado."));
    }
}

void ServicoImpressao::concluir(quint64 id, const ResultadoImpressao &resultado)
{
    const auto p = m_pendentes.constFind(id);
    if (p == m_pendentes.cend()) {
        // The operator was already told there was no answer.
        if (resultado.ok())
            qInfo("Trabalho de impressão %llu saiu depois do prazo de resposta.", id);
        else
            qWarning("%s", qUtf8Printable(resultado.erro));
        return;
    }
    const Pendente pendente = *p;
    m_pendentes.erase(p);
    if (pendente.contexto)
        pendente.retorno(resultado);
    else if (!resultado.ok())
        qWarning("%s", qUtf8Printable(resultado.erro));
}

void ServicoImpressao::expirar(quint64 id)
{
    const auto p = m_pendentes.constFind(id);
    if (p == m_pendentes.cend())
        return;
    const Pendente pendente = *p;
    m_pendentes.erase(p);
    const ResultadoImpressao r{ResultadoImpressao::Estado::SemResposta,
                               QStringLiteral("Não foi possível confirmar a impressão na %1: sem resposta em %2; "
                                              "o pedido pode não ter saído.")
                                   .arg(pendente.destino.descricao(), textoDoPrazo(m_prazoResposta)),
                               {}};
    if (pendente.contexto)
        pendente.retorno(r);
}
