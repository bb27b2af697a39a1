#include "mapa_mesas.h"

#include "botao_glow.h"
#include "fontes.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

namespace {

QLabel *imagemOculta(QWidget *janela, const char *nome, const QPixmap &imagem)
{
    auto *l = new QLabel(janela);
    l->setObjectName(QString::fromLatin1(nome));
    l->setPixmap(imagem);
    l->setGeometry(0, 0, 55, 61);
    l->hide();
    return l;
}

} // namespace

MapaMesas::MapaMesas(QWidget *janela)
    : m_verde(QStringLiteral(":/imagens/imgVerde.png")), m_vermelho(QStringLiteral(":/imagens/imgVerm.png"))
{
    imagemOculta(janela, "imgVerde", m_verde);
    imagemOculta(janela, "imgVerm", m_vermelho);

    const QFont fonte = fonteTela(17, true);
    for (int numero = 1; numero <= kBotoes; ++numero) {
        const int indice = numero - 1;
        auto *b = new BotaoGlow(QStringLiteral("%1").arg(numero, 3, 10, QLatin1Char('0')), janela);
        b->setObjectName(QStringLiteral("bt_mesa_%1").arg(numero, 3, 10, QLatin1Char('0')));
        b->setTag(numero);
        b->setTransparente(true);
        b->setFont(fonte);
        b->setImagem(m_verde);
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry(10 + (indice % 20) * 68, 81 + (indice / 20) * 120, 66, 104);
        b->hide();
        m_botoes.append(b);
    }

    m_grid = new QTableWidget(kLinhasGrid, 29, janela);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setGeometry(0, 610, 1391, 77);
    m_grid->horizontalHeader()->setDefaultSectionSize(54);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->hide(); // never shown: it only lists open numbers above 116
    m_celulas.fill(0, kLinhasGrid * kColunasUsadas);
}

BotaoGlow *MapaMesas::botao(int tag) const
{
    return tag >= 1 && tag <= kBotoes ? m_botoes.at(tag - 1) : nullptr;
}

void MapaMesas::mostrarAte(int n)
{
    for (int a = std::min(n, int(kBotoes)); a >= 1; --a)
        m_botoes.at(a - 1)->show();
}

void MapaMesas::resetarGrid()
{
    m_celulas.fill(0);
    m_grid->setRowCount(0);
    m_grid->setRowCount(kLinhasGrid);
}

void MapaMesas::escreverGrid(const QList<int> &celulas)
{
    if (celulas == m_celulas)
        return;
    m_celulas = celulas;
    m_grid->setRowCount(0);
    m_grid->setRowCount(kLinhasGrid);
    for (qsizetype i = 0; i < m_celulas.size() && m_celulas.at(i) != 0; ++i)
        m_grid->setItem(int(i / kColunasUsadas), int(i % kColunasUsadas), new QTableWidgetItem(QString::number(m_celulas.at(i))));
}

void MapaMesas::escreverCelula(qsizetype indice, int numero)
{
    m_celulas[indice] = numero;
    m_grid->setItem(int(indice / kColunasUsadas), int(indice % kColunasUsadas), new QTableWidgetItem(QString::number(numero)));
}

void MapaMesas::colocarNoGrid(int numero)
{
    // With all 130 cells taken the number is not listed.
    const qsizetype livre = m_celulas.indexOf(0);
    if (livre >= 0)
        escreverCelula(livre, numero);
}

void MapaMesas::colocarNoGridUmaVez(int numero)
{
    for (qsizetype i = 0; i < m_celulas.size(); ++i) {
        if (m_celulas.at(i) == numero)
            return;
        if (m_celulas.at(i) == 0) {
            escreverCelula(i, numero);
            return;
        }
    }
}

QList<int> MapaMesas::numerosNoGrid() const
{
    QList<int> numeros;
    for (int n : m_celulas) {
        if (n != 0)
            numeros.append(n);
    }
    return numeros;
}

void MapaMesas::marcar(int numero)
{
    if (numero > kLimiteBotoes) {
        colocarNoGrid(numero);
        return;
    }
    if (BotaoGlow *b = botao(numero))
        b->setImagem(m_vermelho);
}

void MapaMesas::pintarTodosLivres()
{
    for (BotaoGlow *b : std::as_const(m_botoes))
        b->setImagem(m_verde);
}

void MapaMesas::repintar(const QList<int> &abertos)
{
    // Decide every picture and cell first, then touch only what changed:
    // a button that stays red is not repainted at all.
    QList<bool> aberto(kBotoes, false);
    QList<int> celulas(kLinhasGrid * kColunasUsadas, 0);
    qsizetype proxima = 0;
    for (int numero : abertos) {
        if (numero > kLimiteBotoes) {
            if (proxima < celulas.size())
                celulas[proxima++] = numero;
        } else if (numero >= 1 && numero <= kBotoes) {
            aberto[numero - 1] = true;
        }
    }
    escreverGrid(celulas);
    for (int i = 0; i < kBotoes; ++i)
        m_botoes.at(i)->setImagem(aberto.at(i) ? m_vermelho : m_verde);
}
