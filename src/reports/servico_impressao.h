#pragma once

#include "destino_impressao.h"
#include "documento_impresso.h"
#include "envio_escpos.h"
#include "thread_trabalho.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

struct ResultadoImpressao
{
    enum class Estado {
        Impresso,
        Falhou,
        SemResposta // the target did not answer in time; the job may still come out
    };
    Estado estado = Estado::Falhou;
    QString erro;    // for the operator, in Portuguese, naming the target; empty when printed
    QString arquivo; // the PDF written, for pdf: targets
    // Failed, but some of it may have come out (a thermal printer dropped
    // the line or did not confirm after the ticket's first bytes): sent
    // again, it may be a second copy.
    bool talvezImpresso = false;

    bool ok() const { return estado == Estado::Impresso; }
};

// Sends the document to the target on the calling thread and waits for the
// device: writes a new PDF in a pdf: folder (created if missing, earlier
// files never overwritten) or spools to a printer, which must exist. A
// Padrao target here means the system's default printer (resolve first).
// An escpos target gets the pages as ESC/POS text (EscPos::documento).
ResultadoImpressao imprimirNoDestino(const DocumentoImpresso &documento, const DestinoImpressao &destino);
// The same with the thermal printers' waiting times given.
ResultadoImpressao imprimirComPrazos(const DocumentoImpresso &documento, const DestinoImpressao &destino,
                                     const PrazosEscPos &prazos);

// Prints without making the operator wait: imprimir returns at once, the
// device work runs on a worker thread per target (a hung printer holds back
// only its own jobs), and the result comes back on the service's thread.
class ServicoImpressao : public QObject
{
    Q_OBJECT

public:
    using Escritor = std::function<ResultadoImpressao(const DocumentoImpresso &, const DestinoImpressao &)>;
    using Retorno = std::function<void(const ResultadoImpressao &)>;

    // nomePadrao: the name that stands for "Default" (--impressora-padrao).
    explicit ServicoImpressao(const QString &nomePadrao = QString(), QObject *pai = nullptr);
    // escritor replaces imprimirNoDestino (tests); it runs on worker threads.
    ServicoImpressao(const QString &nomePadrao, Escritor escritor, QObject *pai = nullptr);
    // Waits up to the closing time for queued jobs to finish, then leaves
    // any hung worker behind rather than hang the program's exit.
    ~ServicoImpressao() override;

    DestinoImpressao resolver(const DestinoImpressao &destino) const { return destino.resolver(m_nomePadrao); }

    // retorno runs exactly once on this object's thread, unless contexto
    // (nullptr: the service) has been destroyed by then: with the device's result, or with
    // SemResposta once the answer time has passed (a late result is then
    // only logged).
    void imprimir(DocumentoImpresso documento, const DestinoImpressao &destino, QObject *contexto, Retorno retorno);
    // aoFim also runs once, on the worker thread, as soon as the device
    // answers: after the answer time has passed, and after the service has
    // gone too. For bookkeeping that must follow the device's own result
    // (the outbox of tickets not printed).
    // aoComecar, when given, runs on the worker thread right before the
    // first byte goes to the device.
    void imprimir(DocumentoImpresso documento, const DestinoImpressao &destino, QObject *contexto, Retorno retorno,
                  Retorno aoFim, std::function<void()> aoComecar = {});
    void imprimir(DocumentoImpresso documento, const DestinoImpressao &destino, Retorno retorno)
    {
        imprimir(std::move(documento), destino, this, std::move(retorno));
    }

    // The same work on the calling thread, waiting for the device.
    ResultadoImpressao imprimirAgora(const DocumentoImpresso &documento, const DestinoImpressao &destino) const;

    void definirPrazoResposta(int ms) { m_prazoResposta = ms; }       // 0: wait for ever; default 20 s
    void definirPrazoEncerramento(int ms) { m_prazoEncerramento = ms; } // default 5 s

private:
    struct Trabalho;
    struct Canal;
    struct Pendente
    {
        QPointer<QObject> contexto;
        Retorno retorno;
        DestinoImpressao destino;
    };

    static void trabalhar(const Trabalho &t, Canal &canal, const Escritor &escritor);
    static ResultadoImpressao executar(const Escritor &escritor, const DocumentoImpresso &documento,
                                       const DestinoImpressao &destino);
    void concluir(quint64 id, const ResultadoImpressao &resultado);
    void expirar(quint64 id);

    QString m_nomePadrao;
    Escritor m_escritor;
    std::shared_ptr<Canal> m_canal;
    std::map<QString, std::unique_ptr<ThreadTrabalho>> m_trabalhadores; // by target
    QHash<quint64, Pendente> m_pendentes;
    quint64 m_proximoId = 1;
    int m_prazoResposta = 20000;
    int m_prazoEncerramento = 5000;
};
