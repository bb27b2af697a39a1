#pragma once

#include "apoio/bancos_teste.h"
#include "mensagens.h"
#include "principal.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Creates the two databases of t (the store on MariaDB or SQLite) in a test
// function or init(); skips outside scripts/test when MariaDB is absent.
#define CRIAR_BANCOS_OU_PULAR(t, mariadb)                                                                              \
    do {                                                                                                               \
        QString motivo_;                                                                                               \
        if (!(t).criarBancos((mariadb) ? Motor::MariaDB : Motor::SQLite, &motivo_)) {                                  \
            if ((mariadb) && qEnvironmentVariable("VUVAVIR_TEST_SERVERS") != QLatin1String("1"))                       \
                QSKIP(qPrintable(motivo_));                                                                            \
            QFAIL(qPrintable(motivo_));                                                                                \
        }                                                                                                              \
    } while (false)

// A main window on two fresh test databases, with message boxes recorded
// instead of shown and the application's end recorded instead of done.
struct JanelaTeste
{
    // The window's clock in tests: what it writes and shows is known.
    static inline const QDateTime kAgora{QDate(2026, 12, 12), QTime(21, 30, 5)};

    std::unique_ptr<BancoTeste> pdv;
    std::unique_ptr<BancoTeste> loja;
    QTemporaryDir pasta;
    int terminou = 0;
    std::unique_ptr<TfrmPrincipal> janela;

    bool criarBancos(Motor motorLoja, QString *motivo)
    {
        pdv = BancoTeste::criar(Motor::SQLite, BaseEsquema::Pdv, motivo);
        loja = BancoTeste::criar(motorLoja, BaseEsquema::Loja, motivo);
        if (!pdv || !loja)
            return false;
        pdv->exec(QStringLiteral("insert into parametros (BANCO_HOST, BANCO_CAMINHO_BASE, QT_MESA, HABILITA_IMP_COZ) values (?, ?, 40, 0)"),
                  {loja->server(), loja->database()});
        return true;
    }

    QString escreverCfg(const QByteArray &conteudo)
    {
        const QString arquivo = pasta.filePath(QStringLiteral("cfg.ini"));
        QFile f(arquivo);
        if (f.open(QIODevice::WriteOnly))
            f.write(conteudo);
        return arquivo;
    }

    AmbientePrincipal ambiente(bool lojaPorEndereco = true)
    {
        AmbientePrincipal a;
        a.banco.pdv = pdv->config();
        if (lojaPorEndereco)
            a.banco.loja = loja->config();
        a.arquivoCfg = pasta.filePath(QStringLiteral("cfg.ini"));
        a.impressoraPadrao = QStringLiteral("pdf:") + pasta.filePath(QStringLiteral("padrao"));
        a.terminar = [this] { ++terminou; };
        a.relogio = Relogio::fixo(kAgora);
        // Each test's own journal and catalogue copy: nothing carries over.
        a.pastaDiario = pasta.filePath(QStringLiteral("lancamentos_guardados"));
        a.arquivoCopia = pasta.filePath(QStringLiteral("catalogo.db"));
        return a;
    }

    TfrmPrincipal &abrir(AmbientePrincipal a)
    {
        // The station's own data (the outbox of unprinted tickets) goes to a
        // test folder, never to the user's.
        QStandardPaths::setTestModeEnabled(true);
        Mensagens::Teste::ativar();
        Mensagens::Teste::limpar();
        janela = std::make_unique<TfrmPrincipal>(std::move(a));
        janela->show();
        // Focus rules are part of what the tests check: give the window the
        // keyboard, as a station does.
        janela->activateWindow();
        if (!QTest::qWaitForWindowActive(janela.get()))
            qWarning("a janela principal não ficou ativa");
        return *janela;
    }
};
