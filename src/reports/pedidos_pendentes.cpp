#include "pedidos_pendentes.h"

#include "registro.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

const QLatin1String kSufixo(".json");
const QLatin1String kEnviando(".enviando.");

// Held while the folder changes; a lock left by a process that died is
// taken over (QLockFile checks its owner). The lock file sits beside the
// folder, not in it: whoever watches the folder sees tickets change, not
// every look at them.
class Trava
{
public:
    explicit Trava(const QString &pasta) : m_trava(pasta + QStringLiteral(".trava"))
    {
        m_trava.setStaleLockTime(0); // stale only when its owner is gone
        m_ok = m_trava.tryLock(5000);
        if (!m_ok)
            qWarning("Pedidos não impressos: a pasta %s está travada por outro programa.", qUtf8Printable(pasta));
    }
    bool ok() const { return m_ok; }

private:
    QLockFile m_trava;
    bool m_ok = false;
};

bool processoVivo(qint64 pid)
{
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

QJsonObject paraJson(const DocumentoImpresso &d)
{
    QJsonArray paginas;
    for (const PaginaImpressa &p : d.paginas) {
        QJsonArray elementos;
        for (const ElementoPagina &e : p.elementos) {
            elementos.append(QJsonObject{
                {QStringLiteral("tipo"), int(e.tipo)},
                {QStringLiteral("x"), e.retangulo.x()},
                {QStringLiteral("y"), e.retangulo.y()},
                {QStringLiteral("l"), e.retangulo.width()},
                {QStringLiteral("a"), e.retangulo.height()},
                {QStringLiteral("texto"), e.texto},
                {QStringLiteral("familia"), e.fonte.familia},
                {QStringLiteral("pontos"), e.fonte.pontos},
                {QStringLiteral("peso"), int(e.fonte.peso)},
                {QStringLiteral("alinhamento"), int(e.alinhamento)},
            });
        }
        paginas.append(QJsonObject{{QStringLiteral("largura"), p.tamanho.width()},
                                   {QStringLiteral("altura"), p.tamanho.height()},
                                   {QStringLiteral("elementos"), elementos}});
    }
    return {{QStringLiteral("titulo"), d.titulo},
            {QStringLiteral("momento"), d.momento.toString(Qt::ISODateWithMs)},
            {QStringLiteral("paginas"), paginas}};
}

DocumentoImpresso documentoDeJson(const QJsonObject &o)
{
    DocumentoImpresso d;
    d.titulo = o.value(QStringLiteral("titulo")).toString();
    d.momento = QDateTime::fromString(o.value(QStringLiteral("momento")).toString(), Qt::ISODateWithMs);
    for (const QJsonValue &vp : o.value(QStringLiteral("paginas")).toArray()) {
        const QJsonObject jp = vp.toObject();
        PaginaImpressa p;
        p.tamanho = QSizeF(jp.value(QStringLiteral("largura")).toDouble(), jp.value(QStringLiteral("altura")).toDouble());
        for (const QJsonValue &ve : jp.value(QStringLiteral("elementos")).toArray()) {
            const QJsonObject je = ve.toObject();
            ElementoPagina e;
            e.tipo = ElementoPagina::Tipo(je.value(QStringLiteral("tipo")).toInt());
            e.retangulo = QRectF(je.value(QStringLiteral("x")).toDouble(), je.value(QStringLiteral("y")).toDouble(),
                                 je.value(QStringLiteral("l")).toDouble(), je.value(QStringLiteral("a")).toDouble());
            e.texto = je.value(QStringLiteral("texto")).toString();
            e.fonte.familia = je.value(QStringLiteral("familia")).toString();
            e.fonte.pontos = je.value(QStringLiteral("pontos")).toDouble();
            e.fonte.peso = QFont::Weight(je.value(QStringLiteral("peso")).toInt());
            e.alinhamento = Qt::Alignment(je.value(QStringLiteral("alinhamento")).toInt());
            p.elementos.append(e);
        }
        d.paginas.append(p);
    }
    return d;
}

std::optional<PedidoPendente> lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return PedidosPendentes::deJson(f.readAll());
}

bool gravarArquivo(const QString &caminho, const QByteArray &conteudo, QString *erro)
{
    // Written whole under a temporary name and renamed: a crash never
    // leaves half a ticket.
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size() || !f.commit()) {
        if (erro)
            *erro = f.errorString();
        return false;
    }
    return true;
}

bool renomear(const QString &de, const QString &para)
{
    // rename(2) is atomic: of two processes taking the same ticket, one
    // finds the file gone.
    return std::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) == 0;
}

} // namespace

PedidosPendentes::PedidosPendentes(QString pasta) : m_pasta(std::move(pasta))
{
    QDir().mkpath(m_pasta);
}

QString PedidosPendentes::pastaPadrao()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/pedidos_nao_impressos");
}

QString PedidosPendentes::arquivo(const QString &id) const
{
    return m_pasta + QLatin1Char('/') + id + kSufixo;
}

QString PedidosPendentes::arquivoEnviando(const QString &id, qint64 pid) const
{
    return arquivo(id) + kEnviando + QString::number(pid);
}

QByteArray PedidosPendentes::paraJson(const PedidoPendente &p)
{
    QJsonObject o{
        {QStringLiteral("id"), p.id},
        {QStringLiteral("mesa"), p.mesa},
        {QStringLiteral("produto"), p.produto},
        {QStringLiteral("qtde"), p.qtde},
        {QStringLiteral("momento"), p.momento.toString(Qt::ISODateWithMs)},
        {QStringLiteral("impressora"), p.impressora},
        {QStringLiteral("descricaoImpressora"), p.descricaoImpressora},
        {QStringLiteral("motivo"), p.motivo},
        {QStringLiteral("tentativas"), p.tentativas},
        {QStringLiteral("proximaTentativa"), p.proximaTentativa.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("documento"), ::paraJson(p.documento)},
    };
    // A ticket without a note is written as before.
    if (!p.observacao.isEmpty())
        o.insert(QStringLiteral("observacao"), p.observacao);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<PedidoPendente> PedidosPendentes::deJson(const QByteArray &json)
{
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &erro);
    if (erro.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    PedidoPendente p;
    p.id = o.value(QStringLiteral("id")).toString();
    if (p.id.isEmpty())
        return std::nullopt;
    p.mesa = o.value(QStringLiteral("mesa")).toString();
    p.produto = o.value(QStringLiteral("produto")).toString();
    p.qtde = o.value(QStringLiteral("qtde")).toDouble();
    p.observacao = o.value(QStringLiteral("observacao")).toString();
    p.momento = QDateTime::fromString(o.value(QStringLiteral("momento")).toString(), Qt::ISODateWithMs);
    p.impressora = o.value(QStringLiteral("impressora")).toString();
    p.descricaoImpressora = o.value(QStringLiteral("descricaoImpressora")).toString();
    p.motivo = o.value(QStringLiteral("motivo")).toString();
    p.tentativas = o.value(QStringLiteral("tentativas")).toInt();
    p.proximaTentativa = QDateTime::fromString(o.value(QStringLiteral("proximaTentativa")).toString(), Qt::ISODateWithMs);
    p.documento = documentoDeJson(o.value(QStringLiteral("documento")).toObject());
    return p;
}

bool PedidosPendentes::guardarEnviando(PedidoPendente &pedido, QString *erro)
{
    if (pedido.id.isEmpty())
        pedido.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A new name: no lock needed, nobody else knows it yet.
    if (!QDir().mkpath(m_pasta)) {
        if (erro)
            *erro = QStringLiteral("a pasta %1 não pôde ser criada").arg(m_pasta);
        return false;
    }
    return gravarArquivo(arquivoEnviando(pedido.id, QCoreApplication::applicationPid()), paraJson(pedido), erro);
}

std::optional<PedidoPendente> PedidosPendentes::reservar(const QString &id)
{
    const QString meu = arquivoEnviando(id, QCoreApplication::applicationPid());
    if (!renomear(arquivo(id), meu))
        return std::nullopt;
    std::optional<PedidoPendente> p = lerArquivo(meu);
    if (!p) // unreadable: kept aside, never sent nor lost silently
        qWarning("Pedido não impresso ilegível: %s", qUtf8Printable(meu));
    return p;
}

void PedidosPendentes::concluir(const QString &id)
{
    QFile::remove(arquivoEnviando(id, QCoreApplication::applicationPid()));
}

void PedidosPendentes::devolver(const QString &id, const QString &motivo, const QDateTime &proximaTentativaUtc)
{
    const QString meu = arquivoEnviando(id, QCoreApplication::applicationPid());
    std::optional<PedidoPendente> p = lerArquivo(meu);
    if (!p)
        return;
    p->motivo = motivo;
    p->tentativas += 1;
    p->proximaTentativa = proximaTentativaUtc;
    qCWarning(lcPedidos).noquote() << QStringLiteral("pedido %1 (mesa %2, %3 x %4) não impresso em %5, tentativa %6: %7; próxima às %8").arg(id, p->mesa, QString::number(p->qtde), p->produto, p->descricaoImpressora, QString::number(p->tentativas), motivo, proximaTentativaUtc.toLocalTime().toString(QStringLiteral("HH:mm:ss")));
    QString erro;
    // Rewritten under the marked name, then put back in one rename.
    if (!gravarArquivo(meu, paraJson(*p), &erro))
        qWarning("Pedido não impresso %s: %s", qUtf8Printable(id), qUtf8Printable(erro));
    const Trava trava(m_pasta);
    renomear(meu, arquivo(id));
}

QStringList PedidosPendentes::abandonados() const
{
    QStringList r;
    const QStringList marcados = QDir(m_pasta).entryList({QStringLiteral("*.json.enviando.*")}, QDir::Files);
    for (const QString &nome : marcados) {
        const qsizetype k = nome.lastIndexOf(kEnviando);
        bool numero = false;
        const qint64 pid = nome.mid(k + kEnviando.size()).toLongLong(&numero);
        // Not a sender's mark (a file being written under a temporary name),
        // or a sender still running.
        if (numero && !processoVivo(pid))
            r.append(nome);
    }
    return r;
}

void PedidosPendentes::recuperarAbandonados()
{
    // Looked at first without the lock: most looks find nothing to do.
    if (abandonados().isEmpty())
        return;
    const Trava trava(m_pasta);
    if (!trava.ok())
        return;
    for (const QString &nome : abandonados()) {
        const qsizetype k = nome.lastIndexOf(kEnviando);
        renomear(m_pasta + QLatin1Char('/') + nome, arquivo(nome.left(k - kSufixo.size())));
    }
}

QStringList PedidosPendentes::arquivosEsperando()
{
    recuperarAbandonados();
    return QDir(m_pasta).entryList({QStringLiteral("*.json")}, QDir::Files);
}

int PedidosPendentes::quantidade()
{
    return static_cast<int>(arquivosEsperando().size());
}

QList<PedidoPendente> PedidosPendentes::listar()
{
    QList<PedidoPendente> r;
    const QStringList nomes = arquivosEsperando();
    for (const QString &nome : nomes) {
        if (std::optional<PedidoPendente> p = lerArquivo(m_pasta + QLatin1Char('/') + nome))
            r.append(*p);
    }
    std::stable_sort(r.begin(), r.end(), [](const PedidoPendente &a, const PedidoPendente &b) { return a.momento < b.momento; });
    return r;
}

bool PedidosPendentes::descartar(const QString &id)
{
    const Trava trava(m_pasta);
    if (const std::optional<PedidoPendente> p = lerArquivo(arquivo(id))) qCWarning(lcPedidos).noquote() << QStringLiteral("pedido %1 (mesa %2, %3 x %4) descartado; não foi impresso em %5: %6").arg(id, p->mesa, QString::number(p->qtde), p->produto, p->descricaoImpressora, p->motivo);
    return QFile::remove(arquivo(id));
}
