#include "diario_lancamentos.h"

#include "disco_local.h"
#include "registro.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>

namespace {

constexpr auto kSufixo = ".json";
constexpr auto kReabertura = ".reaberta";

// Strictly increasing within the program, and after the clock: files sort
// in the order items were recorded, even two in one millisecond.
qint64 proximaOrdem()
{
    static QMutex mutex;
    static qint64 ultima = 0;
    const QMutexLocker trava(&mutex);
    ultima = std::max(ultima + 1, QDateTime::currentMSecsSinceEpoch() * 1000);
    return ultima;
}

} // namespace

DiarioLancamentos::DiarioLancamentos(QString pasta) : m_pasta(std::move(pasta))
{
    QDir().mkpath(m_pasta);
    for (const Lancamento &l : listar())
        m_itens.insert(l.id, {l.item.codMesa, l.item.total});
}

QSet<int> DiarioLancamentos::mesas() const
{
    const QMutexLocker trava(&m_mutex);
    QSet<int> r;
    for (const auto &[m, valor] : std::as_const(m_itens))
        r.insert(m);
    return r;
}

void DiarioLancamentos::esquecer(const Lancamento &l)
{
    const QMutexLocker trava(&m_mutex);
    m_itens.remove(l.id);
}

double DiarioLancamentos::totalDaMesa(int mesa) const
{
    const QMutexLocker trava(&m_mutex);
    double total = 0;
    for (const auto &[m, valor] : std::as_const(m_itens)) {
        if (m == mesa)
            total += valor;
    }
    return total;
}

QString DiarioLancamentos::pastaPadrao()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/lancamentos_guardados");
}

QString DiarioLancamentos::arquivo(const QString &pasta, const Lancamento &l)
{
    return QStringLiteral("%1/%2_%3%4").arg(pasta).arg(l.ordem, 17, 10, QLatin1Char('0')).arg(l.id, QLatin1String(kSufixo));
}

QString DiarioLancamentos::arquivo(const Lancamento &l) const
{
    return arquivo(m_pasta, l);
}

void DiarioLancamentos::identificar(Lancamento &l)
{
    if (l.id.isEmpty())
        l.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (l.ordem == 0)
        l.ordem = proximaOrdem();
    if (l.estacao.isEmpty())
        l.estacao = QSysInfo::machineHostName();
}

bool DiarioLancamentos::guardar(Lancamento &l, QString *erro)
{
    identificar(l);
    QDir().mkpath(m_pasta);
    // Written whole under a temporary name, synced and renamed: a crash
    // never leaves half an item.
    QSaveFile f(arquivo(l));
    const QByteArray json = paraJson(l);
    if (!f.open(QIODevice::WriteOnly) || f.write(json) != json.size() || !f.commit()) {
        if (erro)
            *erro = f.errorString();
        return false;
    }
    if (!sincronizarPasta(m_pasta)) {
        if (erro)
            *erro = QStringLiteral("a pasta %1 não pôde ser sincronizada com o disco").arg(m_pasta);
        QFile::remove(arquivo(l));
        return false;
    }
    const QMutexLocker trava(&m_mutex);
    m_itens.insert(l.id, {l.item.codMesa, l.item.total});
    return true;
}

void DiarioLancamentos::remover(const Lancamento &l)
{
    // Not synced: a removal that does not reach the disk only means the item
    // is looked up again by its mark, never recorded twice.
    QFile::remove(arquivo(l));
    esquecer(l);
}

void DiarioLancamentos::separar(const Lancamento &l)
{
    const QString nome = arquivo(l);
    QFile::remove(nome + QStringLiteral(".recusado"));
    if (QFile::rename(nome, nome + QStringLiteral(".recusado")))
        sincronizarPasta(m_pasta);
    esquecer(l);
}

bool DiarioLancamentos::contem(const Lancamento &l) const
{
    return QFile::exists(arquivo(l));
}

bool DiarioLancamentos::anotarReabertura(const QString &pasta, const Lancamento &l)
{
    QSaveFile f(arquivo(pasta, l) + QLatin1String(kReabertura));
    const QByteArray json = paraJson(l);
    if (!f.open(QIODevice::WriteOnly) || f.write(json) != json.size() || !f.commit())
        return false;
    return sincronizarPasta(pasta);
}

bool DiarioLancamentos::reaberturaAnotada(const Lancamento &l) const
{
    return QFile::exists(arquivo(l) + QLatin1String(kReabertura));
}

void DiarioLancamentos::esquecerReabertura(const Lancamento &l)
{
    if (QFile::remove(arquivo(l) + QLatin1String(kReabertura)))
        sincronizarPasta(m_pasta);
}

QList<Lancamento> DiarioLancamentos::reaberturasFeitas() const
{
    QList<Lancamento> feitas;
    const QStringList nomes = QDir(m_pasta).entryList({QStringLiteral("*") + QLatin1String(kReabertura)}, QDir::Files, QDir::Name);
    for (const QString &nome : nomes) {
        const QString caminho = m_pasta + QLatin1Char('/') + nome;
        if (QFile::exists(caminho.chopped(qsizetype(qstrlen(kReabertura)))))
            continue; // still waiting: its commit may not have happened
        QFile f(caminho);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        if (std::optional<Lancamento> l = deJson(f.readAll()))
            feitas.append(std::move(*l));
    }
    return feitas;
}

QList<Lancamento> DiarioLancamentos::listar(int maximo) const
{
    QList<Lancamento> lista;
    const QStringList nomes = QDir(m_pasta).entryList({QStringLiteral("*") + QLatin1String(kSufixo)}, QDir::Files, QDir::Name);
    for (const QString &nome : nomes) {
        if (maximo >= 0 && lista.size() >= maximo)
            break;
        QFile f(m_pasta + QLatin1Char('/') + nome);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        if (std::optional<Lancamento> l = deJson(f.readAll()))
            lista.append(std::move(*l));
        else
            qCWarning(lcPedidos).noquote() << QStringLiteral("Diário de itens: o arquivo %1 não pôde ser lido e ficou na pasta.")
                                                    .arg(f.fileName());
    }
    return lista;
}

int DiarioLancamentos::quantidade() const
{
    const QMutexLocker trava(&m_mutex);
    return int(m_itens.size());
}

QByteArray DiarioLancamentos::paraJson(const Lancamento &l)
{
    QJsonObject o{
        {QStringLiteral("id"), l.id},
        {QStringLiteral("ordem"), QString::number(l.ordem)},
        {QStringLiteral("rotulo"), l.rotulo},
        {QStringLiteral("mesa"), l.item.codMesa},
        {QStringLiteral("cod_produto"), l.item.codProduto},
        {QStringLiteral("produto"), l.item.produto},
        {QStringLiteral("qtde"), l.item.qtde},
        {QStringLiteral("unitario"), l.item.unitario},
        {QStringLiteral("total"), l.item.total},
        {QStringLiteral("observacao"), l.item.observacao},
        {QStringLiteral("aberta_aqui"), l.abertaAqui},
        {QStringLiteral("momento"), l.momento.toString(Qt::ISODateWithMs)},
        {QStringLiteral("estacao"), l.estacao},
    };
    if (l.funcionario)
        o.insert(QStringLiteral("funcionario"), *l.funcionario);
    if (l.abertura.isValid())
        o.insert(QStringLiteral("abertura"), l.abertura.toString(Qt::ISODateWithMs));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<Lancamento> DiarioLancamentos::deJson(const QByteArray &json)
{
    QJsonParseError erro;
    const QJsonDocument d = QJsonDocument::fromJson(json, &erro);
    if (erro.error != QJsonParseError::NoError || !d.isObject())
        return std::nullopt;
    const QJsonObject o = d.object();
    Lancamento l;
    l.id = o.value(QStringLiteral("id")).toString();
    bool ok = false;
    l.ordem = o.value(QStringLiteral("ordem")).toString().toLongLong(&ok);
    if (l.id.isEmpty() || !ok)
        return std::nullopt;
    l.rotulo = o.value(QStringLiteral("rotulo")).toString();
    l.item.codMesa = o.value(QStringLiteral("mesa")).toInt();
    l.item.codProduto = o.value(QStringLiteral("cod_produto")).toString();
    l.item.produto = o.value(QStringLiteral("produto")).toString();
    l.item.qtde = o.value(QStringLiteral("qtde")).toDouble();
    l.item.unitario = o.value(QStringLiteral("unitario")).toDouble();
    l.item.total = o.value(QStringLiteral("total")).toDouble();
    l.item.observacao = o.value(QStringLiteral("observacao")).toString();
    l.abertaAqui = o.value(QStringLiteral("aberta_aqui")).toBool();
    if (o.contains(QStringLiteral("funcionario")))
        l.funcionario = o.value(QStringLiteral("funcionario")).toString();
    l.momento = QDateTime::fromString(o.value(QStringLiteral("momento")).toString(), Qt::ISODateWithMs);
    l.estacao = o.value(QStringLiteral("estacao")).toString();
    if (o.contains(QStringLiteral("abertura")))
        l.abertura = QDateTime::fromString(o.value(QStringLiteral("abertura")).toString(), Qt::ISODateWithMs);
    return l;
}
