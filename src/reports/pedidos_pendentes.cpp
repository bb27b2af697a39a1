#include "pedidos_pendentes.h"

#include "disco_local.h"
#include "registro.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace {

const QLatin1String kSufixo(".json");
const QLatin1String kEnviando(".enviando.");
// After a claim's name while nothing of it has gone to the printer.
const QLatin1String kAntes(".antes");

// Held while the folder changes. A system lock: let go of by the system
// when its holder dies, so no lock outlives a crash or a power cut. The
// lock file sits beside the folder, not in it: whoever watches the folder
// sees tickets change, not every look at them.
class Trava
{
public:
    explicit Trava(const QString &pasta) : m_trava(pasta + QStringLiteral(".trava"))
    {
        m_ok = m_trava.tentarPor(5000);
        if (!m_ok)
            qWarning("Pedidos não impressos: a pasta %s está travada por outro programa.", qUtf8Printable(pasta));
    }
    bool ok() const { return m_ok; }

private:
    TravaArquivo m_trava;
    bool m_ok = false;
};

// This run of the program: a new id at every start, never reused, so a
// claim made before a crash or a power cut never passes for one of a
// program running now, whatever process id it had.
const QString &instancia()
{
    static const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return id;
}

QString pastaInstancias(const QString &pasta) { return pasta + QStringLiteral(".instancias"); }

// The lock that says this run is alive, one per outbox folder, held until
// the program ends (the system lets it go if it dies).
bool segurarInstancia(const QString &pasta)
{
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<TravaArquivo>> travas;
    const std::lock_guard trava(mutex);
    std::unique_ptr<TravaArquivo> &t = travas[pasta];
    if (t && t->travada())
        return true;
    const QString lugar = pastaInstancias(pasta);
    QDir().mkpath(lugar);
    // The lock files of ended runs that have no claim left go at this run's
    // start (a free lock is a dead run's; its claims, if any, are then
    // taken back as those of a run whose lock is gone).
    if (!t) {
        for (const QString &nome : QDir(lugar).entryList(QDir::Files)) {
            TravaArquivo outra(lugar + QLatin1Char('/') + nome);
            if (outra.tentar(false))
                outra.removerArquivo();
        }
    }
    t = std::make_unique<TravaArquivo>(lugar + QLatin1Char('/') + instancia());
    // Another program sweeping may remove the file between its creation and
    // the lock: then made again.
    for (int i = 0; i < 100; ++i) {
        if (t->tentarPor(50) && QFileInfo::exists(t->caminho()))
            return true;
        t->soltar();
    }
    return false;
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
    // rename is atomic: of two processes taking the same ticket, one finds
    // the file gone. (QFile::rename may copy when renaming fails, which
    // would let both take it.)
    return std::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) == 0;
}

// The claim's suffix names a run of the program that has ended: its lock
// is free (taken here, held by livre until the claim is back) or gone. A
// number is a claim of an older version of the program, which named its
// claims by process id: none of those is running.
bool remetenteMorto(const QString &pasta, const QString &remetente, std::map<QString, std::unique_ptr<TravaArquivo>> &livres)
{
    if (remetente == instancia())
        return false;
    if (livres.count(remetente))
        return true;
    bool numero = false;
    remetente.toLongLong(&numero);
    if (numero)
        return true;
    if (remetente.size() != 36 || QUuid::fromString(remetente).isNull())
        return false; // not a claim: a file being written under a temporary name
    auto trava = std::make_unique<TravaArquivo>(pastaInstancias(pasta) + QLatin1Char('/') + remetente);
    if (!QFileInfo::exists(trava->caminho())) {
        livres.emplace(remetente, nullptr); // taken back already by another program
        return true;
    }
    if (!trava->tentar(false))
        return false; // held: that run is alive
    livres.emplace(remetente, std::move(trava));
    return true;
}

} // namespace

// Bookkeeping that could not be done when the printer answered (the folder
// not writable at that moment): done again at every look at the outbox,
// until it works. A printed ticket whose file could not go stays claimed
// by this run meanwhile, so nobody sends it again.
struct PedidosPendentes::Pendencias
{
    struct Pendencia
    {
        enum class Tipo { Concluir, Devolver };
        Tipo tipo = Tipo::Concluir;
        QString id;
        QString motivo;
        QDateTime proxima;
        bool talvez = false;
    };

    void registrar(Pendencia p)
    {
        const std::lock_guard trava(mutex);
        lista.append(std::move(p));
    }
    QList<Pendencia> tomar()
    {
        const std::lock_guard trava(mutex);
        return std::exchange(lista, {});
    }

    std::mutex mutex;
    QList<Pendencia> lista;
};

PedidosPendentes::PedidosPendentes(QString pasta) : m_pasta(std::move(pasta)), m_pendencias(std::make_shared<Pendencias>())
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

QString PedidosPendentes::arquivoEnviando(const QString &id, const QString &remetente) const
{
    return arquivo(id) + kEnviando + remetente;
}

QString PedidosPendentes::arquivoMeu(const QString &id) const
{
    return arquivoEnviando(id, instancia());
}

QString PedidosPendentes::arquivoMeuAntes(const QString &id) const
{
    return arquivoMeu(id) + kAntes;
}

QString PedidosPendentes::arquivoMeuAtual(const QString &id) const
{
    const QString antes = arquivoMeuAntes(id);
    return QFileInfo::exists(antes) ? antes : arquivoMeu(id);
}

void PedidosPendentes::comecar(const QString &id)
{
    const QString antes = arquivoMeuAntes(id);
    if (!QFileInfo::exists(antes))
        return;
    if (renomear(antes, arquivoMeu(id)))
        sincronizar();
}

void PedidosPendentes::sincronizar() const
{
    if (!sincronizarPasta(m_pasta))
        qWarning("Pedidos não impressos: a pasta %s não pôde ser gravada no disco.", qUtf8Printable(m_pasta));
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
        {QStringLiteral("talvezImpresso"), p.talvezImpresso},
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
    p.talvezImpresso = o.value(QStringLiteral("talvezImpresso")).toBool();
    p.proximaTentativa = QDateTime::fromString(o.value(QStringLiteral("proximaTentativa")).toString(), Qt::ISODateWithMs);
    p.documento = documentoDeJson(o.value(QStringLiteral("documento")).toObject());
    return p;
}

bool PedidosPendentes::guardarEnviando(PedidoPendente &pedido, QString *erro)
{
    return guardarNovo(pedido, true, erro);
}

bool PedidosPendentes::guardarEsperando(PedidoPendente &pedido, QString *erro)
{
    return guardarNovo(pedido, false, erro);
}

bool PedidosPendentes::guardarNovo(PedidoPendente &pedido, bool enviando, QString *erro)
{
    if (pedido.id.isEmpty())
        pedido.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A new name: no lock needed, nobody else knows it yet.
    if (!QDir().mkpath(m_pasta)) {
        if (erro)
            *erro = QStringLiteral("a pasta %1 não pôde ser criada").arg(QDir::toNativeSeparators(m_pasta));
        return false;
    }
    // Claimed by this run, which must be seen alive while it sends.
    if (enviando && !segurarInstancia(m_pasta)) {
        if (erro)
            *erro = QStringLiteral("a trava do programa em %1 não pôde ser criada").arg(QDir::toNativeSeparators(pastaInstancias(m_pasta)));
        return false;
    }
    if (!gravarArquivo(enviando ? arquivoMeuAntes(pedido.id) : arquivo(pedido.id), paraJson(pedido), erro))
        return false;
    sincronizar();
    return true;
}

std::optional<PedidoPendente> PedidosPendentes::reservar(const QString &id)
{
    if (!segurarInstancia(m_pasta))
        return std::nullopt;
    const QString meu = arquivoMeu(id);
    if (!renomear(arquivo(id), meu))
        return std::nullopt;
    sincronizar();
    std::optional<PedidoPendente> p = lerArquivo(meu);
    if (!p) // unreadable: kept aside, never sent nor lost silently
        qWarning("Pedido não impresso ilegível: %s", qUtf8Printable(meu));
    return p;
}

// The claim's file is gone from a folder that is there: removed by hand
// (discarded), nothing left to do for it.
bool PedidosPendentes::semArquivo(const QString &id) const
{
    return QFileInfo(m_pasta).isDir() && !QFileInfo::exists(arquivoMeu(id)) && !QFileInfo::exists(arquivoMeuAntes(id));
}

bool PedidosPendentes::concluirAgora(const QString &id)
{
    if (!QFile::remove(arquivoMeuAtual(id)) && !semArquivo(id))
        return false;
    sincronizar();
    return true;
}

void PedidosPendentes::concluir(const QString &id)
{
    if (concluirAgora(id))
        return;
    qWarning("Pedido impresso %s: o arquivo não pôde ser removido; nova tentativa em seguida.", qUtf8Printable(id));
    m_pendencias->registrar({Pendencias::Pendencia::Tipo::Concluir, id, {}, {}, false});
}

bool PedidosPendentes::devolverAgora(const QString &id, const QString &motivo, const QDateTime &proximaTentativaUtc,
                                     bool talvezImpresso)
{
    const QString meu = arquivoMeuAtual(id);
    std::optional<PedidoPendente> p = lerArquivo(meu);
    if (!p)
        return semArquivo(id);
    p->motivo = motivo;
    p->tentativas += 1;
    p->proximaTentativa = proximaTentativaUtc;
    p->talvezImpresso = p->talvezImpresso || talvezImpresso;
    QString motivoNaLinha = motivo;
    if (motivoNaLinha.endsWith(QLatin1Char('.')))
        motivoNaLinha.chop(1); // the line goes on after it
    qCWarning(lcPedidos).noquote() << QStringLiteral("pedido %1 (mesa %2, %3 x %4) não impresso em %5, tentativa %6: %7; próxima às %8")
                                          .arg(id, p->mesa, QString::number(p->qtde), p->produto, p->descricaoImpressora,
                                               QString::number(p->tentativas), motivoNaLinha,
                                               proximaTentativaUtc.toLocalTime().toString(QStringLiteral("HH:mm:ss")));
    QString erro;
    // Rewritten under the marked name, then put back in one rename; kept
    // claimed while either fails, so that "maybe printed" is never lost.
    if (!gravarArquivo(meu, paraJson(*p), &erro))
        return false;
    sincronizar();
    const Trava trava(m_pasta);
    if (!trava.ok() || !renomear(meu, arquivo(id)))
        return false;
    sincronizar();
    return true;
}

void PedidosPendentes::devolver(const QString &id, const QString &motivo, const QDateTime &proximaTentativaUtc,
                                bool talvezImpresso)
{
    if (devolverAgora(id, motivo, proximaTentativaUtc, talvezImpresso))
        return;
    qWarning("Pedido não impresso %s: não pôde voltar à lista; nova tentativa em seguida.", qUtf8Printable(id));
    m_pendencias->registrar({Pendencias::Pendencia::Tipo::Devolver, id, motivo, proximaTentativaUtc, talvezImpresso});
}

void PedidosPendentes::refazerPendencias()
{
    for (Pendencias::Pendencia &p : m_pendencias->tomar()) {
        const bool feito = p.tipo == Pendencias::Pendencia::Tipo::Concluir ? concluirAgora(p.id)
                                                                             : devolverAgora(p.id, p.motivo, p.proxima, p.talvez);
        if (!feito)
            m_pendencias->registrar(std::move(p));
    }
}

QStringList PedidosPendentes::abandonados(std::map<QString, std::unique_ptr<TravaArquivo>> &livres) const
{
    QStringList r;
    const QStringList marcados = QDir(m_pasta).entryList({QStringLiteral("*.json.enviando.*")}, QDir::Files);
    for (const QString &nome : marcados) {
        const qsizetype k = nome.lastIndexOf(kEnviando);
        QString remetente = nome.mid(k + kEnviando.size());
        if (remetente.endsWith(kAntes))
            remetente.chop(kAntes.size());
        if (remetenteMorto(m_pasta, remetente, livres))
            r.append(nome);
    }
    return r;
}

void PedidosPendentes::recuperarAbandonados()
{
    // Looked at first without the folder's lock: most looks find nothing
    // to do.
    std::map<QString, std::unique_ptr<TravaArquivo>> livres;
    if (abandonados(livres).isEmpty())
        return;
    const Trava trava(m_pasta);
    if (!trava.ok())
        return;
    bool todos = true;
    for (const QString &nome : abandonados(livres)) {
        const qsizetype k = nome.lastIndexOf(kEnviando);
        const QString caminho = m_pasta + QLatin1Char('/') + nome;
        // Its sender died while it was on its way: the printer may have
        // printed it, so the next copy says so. Not when it died before the
        // first byte left.
        std::optional<PedidoPendente> p = nome.endsWith(kAntes) ? std::nullopt : lerArquivo(caminho);
        if (p && !p->talvezImpresso) {
            p->talvezImpresso = true;
            if (!gravarArquivo(caminho, paraJson(*p), nullptr)) {
                todos = false;
                continue;
            }
            sincronizar();
        }
        if (!renomear(caminho, arquivo(nome.left(k - kSufixo.size()))))
            todos = false;
    }
    sincronizar();
    if (!todos)
        return;
    // Every claim of the dead runs is back: their lock files go.
    for (auto &[remetente, t] : livres) {
        if (t)
            t->removerArquivo();
    }
}

QStringList PedidosPendentes::arquivosEsperando()
{
    refazerPendencias();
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
    if (const std::optional<PedidoPendente> p = lerArquivo(arquivo(id)))
        qCWarning(lcPedidos).noquote() << QStringLiteral("pedido %1 (mesa %2, %3 x %4) descartado; não foi impresso em %5: %6")
                                               .arg(id, p->mesa, QString::number(p->qtde), p->produto, p->descricaoImpressora, p->motivo);
    if (!QFile::remove(arquivo(id)))
        return false;
    sincronizar();
    return true;
}
