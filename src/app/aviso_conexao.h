#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTimer>

class CanalBanco;
class QLabel;
class QWidget;

// The main window's part of a lost database: a red band below the entry
// line ("Sem conexão com o banco da loja há 2 min") and the map drawn
// dimmed, for as long as a channel is out of reach. The map keeps its last
// state meanwhile; the channel's probe brings the connection back and
// restabelecida() tells the window to refresh.
class AvisoConexao : public QObject
{
    Q_OBJECT

public:
    // areaMapa: the part of the window drawn dimmed while the store is lost.
    AvisoConexao(QWidget *janela, const QRect &areaMapa);

    void acompanhar(CanalBanco &canal);
    QLabel *faixa() const { return m_faixa; }
    QWidget *veu() const { return m_veu; }

    // "Sem conexão com o banco da loja há 3 min" (desde: UTC).
    static QString textoDaFaixa(const QString &nomeDoBanco, const QDateTime &desde, const QDateTime &agora);

    // Items kept in the station's journal: told while the store is out, and
    // while they are sent once it is back.
    void definirGuardados(int quantidade);
    void mostrarEnvio(int enviados, int total);
    // "X itens lançados no banco da loja", for a few seconds.
    void mostrarLancados(int quantidade);
    static QString textoGuardados(int quantidade);

Q_SIGNALS:
    void restabelecida(CanalBanco *canal);

private:
    void atualizar();

    enum class Estilo { SemConexao, Enviando, Lancados };
    void pintar(Estilo estilo);

    QList<CanalBanco *> m_canais;
    int m_guardados = 0;
    QString m_textoEnvio; // sending, or just sent
    Estilo m_estiloEnvio = Estilo::Enviando;
    QTimer m_fimLancados;
    QLabel *m_faixa = nullptr;
    QWidget *m_veu = nullptr;
    QTimer m_relogio;
};
