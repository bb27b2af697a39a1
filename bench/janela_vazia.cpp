// Baseline for the start-up benchmark: the bare cost of a Qt Widgets
// program showing one frameless full-screen window and leaving after its
// first paint.
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>

class Janela : public QWidget
{
public:
    QElapsedTimer *relogio = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (relogio) {
            std::printf("primeira_pintura_ms %.1f\n", double(relogio->nsecsElapsed()) / 1e6);
            relogio = nullptr;
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
    }
};

int main(int argc, char *argv[])
{
    QElapsedTimer relogio;
    relogio.start();
    QApplication app(argc, argv);
    Janela j;
    j.relogio = &relogio;
    j.setWindowFlags(Qt::FramelessWindowHint);
    j.setGeometry(QGuiApplication::primaryScreen()->geometry());
    j.show();
    return QApplication::exec();
}
