#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

// Drives a modal dialog or message box from a test while its exec() runs.
//
//   DirigirModal d;
//   d.quando<TfrmLoc_produto>([](TfrmLoc_produto *dlg) { ... dlg->reject(); });
//   QTest::keyClick(campo, Qt::Key_Return);   // opens the dialog; returns once it closed
//   QVERIFY2(d.ok(), qPrintable(d.falha()));
//
// Each quando() waits for the next modal window of that type, up to
// limiteMs; when none comes (or a window of another type is up instead), the
// failure is recorded and the window that is up, if any, is rejected so
// that the test never hangs. Several quando() calls run one after another.
class DirigirModal : public QObject
{
public:
    explicit DirigirModal(QObject *pai = nullptr) : QObject(pai)
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { verificar(); });
    }

    template <typename T>
    void quando(std::function<void(T *)> acao, int limiteMs = 5000)
    {
        m_passos.append({[](QWidget *w) { return qobject_cast<T *>(w) != nullptr; },
                         [acao](QWidget *w) { acao(qobject_cast<T *>(w)); },
                         QString::fromLatin1(T::staticMetaObject.className()), limiteMs});
        if (!m_timer.isActive()) {
            m_relogio.start();
            m_timer.start();
        }
    }

    bool ok() const { return m_falha.isEmpty() && m_passos.isEmpty(); }
    QString falha() const
    {
        return !m_falha.isEmpty() ? m_falha
                                  : QStringLiteral("%1 janela(s) modal(is) esperada(s) não apareceram").arg(m_passos.size());
    }

private:
    struct Passo
    {
        std::function<bool(QWidget *)> aceita;
        std::function<void(QWidget *)> acao;
        QString tipo;
        int limiteMs;
    };

    void verificar()
    {
        if (m_passos.isEmpty()) {
            m_timer.stop();
            return;
        }
        QWidget *modal = QApplication::activeModalWidget();
        // A window already handled may be the active one again for a while
        // (a dialog whose action waits for the store after the next one
        // closed): it is taken only when the next step is for it.
        const bool voltou = modal && jaVisto(modal) && !m_passos.constFirst().aceita(modal);
        if (modal && modal->isVisible() && modal != m_ultimo && !voltou) {
            const Passo passo = m_passos.takeFirst();
            m_ultimo = modal;
            m_vistos.append(modal);
            m_relogio.restart();
            if (!passo.aceita(modal)) {
                registrar(QStringLiteral("esperava %1, veio %2 (\"%3\")")
                              .arg(passo.tipo, QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle()));
                fecharTudo();
                return;
            }
            // From its own timer: an action that opens the next modal window
            // blocks there, and this timer must go on watching for it.
            QPointer<QWidget> alvo(modal);
            QTimer::singleShot(0, modal, [this, acao = passo.acao, alvo] {
                if (alvo)
                    acao(alvo);
                // A check that failed inside the action leaves its window
                // open: close everything rather than hang the test.
                if (QTest::currentTestFailed()) {
                    registrar(QStringLiteral("uma verificação falhou dentro da janela modal"));
                    fecharTudo();
                }
            });
            return;
        }
        if (m_relogio.elapsed() > m_passos.constFirst().limiteMs) {
            registrar(QStringLiteral("nenhum %1 apareceu em %2 ms").arg(m_passos.constFirst().tipo).arg(m_passos.constFirst().limiteMs));
            fecharTudo();
        }
    }

    bool jaVisto(QWidget *w) const
    {
        for (const QPointer<QWidget> &v : m_vistos) {
            if (v == w)
                return true;
        }
        return false;
    }

    void registrar(const QString &texto)
    {
        if (m_falha.isEmpty())
            m_falha = texto;
    }

    void fecharTudo()
    {
        m_passos.clear();
        m_timer.stop();
        while (QWidget *w = QApplication::activeModalWidget())
            w->close();
    }

    QTimer m_timer;
    QElapsedTimer m_relogio;
    QList<Passo> m_passos;
    QPointer<QWidget> m_ultimo;
    QList<QPointer<QWidget>> m_vistos; // windows a step acted on
    QString m_falha;
};

// Visible top-level windows other than the ones given (popups and tooltips
// excepted): what a finished action left open.
inline QStringList janelasAbertas(const QList<QWidget *> &exceto = {})
{
    QStringList abertas;
    const auto janelas = QApplication::topLevelWidgets();
    for (QWidget *w : janelas) {
        if (!w->isVisible() || exceto.contains(w) || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
            continue;
        abertas.append(QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle()));
    }
    return abertas;
}
