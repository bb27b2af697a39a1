// Draws the program's pictures (map pins, button icons, background) into
// resources/imagens. Run once after changing a drawing:
//   g++ -std=c++20 -fPIC tools/desenhar_imagens.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/desenhar
//   QT_QPA_PLATFORM=offscreen /tmp/desenhar resources/imagens
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

// Renders a fixed set of PNG images with QPainter into the folder given as the first argument, or
// the current folder if none is given. Each drawing starts from tela, a transparent
// premultiplied-ARGB canvas. pino builds both map pins from one shape in two colours, and
// desenharIcone gives every 48-pixel icon the same pen before running the drawing it is passed.
// The background and the logo are painted directly in main, and QGuiApplication is created first
// so that painting can work.
QImage tela(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

void pino(const QString &arquivo, QColor cor)
{
    // A map pin, 55 x 61: a round head with a white hole and a point below.
    QImage img = tela(55, 61);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath forma;
    const QPointF centro(27.5, 22);
    const double raio = 19;
    // The outline starts at the tip (27.5, 59) and curves up to the head's left edge at x = 8.5
    // (27.5 − 19). arcTo, starting at 180° with a −180° sweep, runs over the top to x = 46.5, and
    // the last curve mirrors the first back down to the tip.
    forma.moveTo(27.5, 59);
    forma.cubicTo(22, 48, 8.5, 36, 8.5, 22);
    forma.arcTo(QRectF(centro.x() - raio, centro.y() - raio, 2 * raio, 2 * raio), 180, -180);
    forma.cubicTo(46.5, 36, 33, 48, 27.5, 59);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    // The shadow is the same path moved 1.5 px right and down at alpha 60, drawn first so the pin
    // covers it except along its lower-right edge.
    p.drawPath(forma.translated(1.5, 1.5));
    QRadialGradient g(centro - QPointF(6, 7), 34);
    g.setColorAt(0, cor.lighter(160));
    g.setColorAt(0.6, cor);
    g.setColorAt(1, cor.darker(140));
    p.setBrush(g);
    p.setPen(QPen(cor.darker(170), 1.2));
    p.drawPath(forma);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(centro, 7.5, 7.5);
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawEllipse(QRectF(15, 8, 12, 7));
    p.end();
    img.save(arquivo);
}

QImage icone(int lado)
{
    QImage img = tela(lado, lado);
    return img;
}

void desenharIcone(const QString &arquivo, const std::function<void(QPainter &)> &desenho)
{
    QImage img = icone(48);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Every icon shares this pen, white and 3 px wide with round caps and joins, and has no fill,
    // so each lambda only needs to draw lines and outlines.
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    desenho(p);
    p.end();
    img.save(arquivo);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QString pasta = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    pino(pasta + QStringLiteral("/pino_verde.png"), QColor(0x12, 0x9e, 0x94));
    pino(pasta + QStringLiteral("/pino_vermelho.png"), QColor(0xd3, 0x2f, 0x2f));

    // Background: a deep blue slate, lighter towards the top.
    QImage fundo(1391, 835, QImage::Format_RGB32);
    {
        QPainter p(&fundo);
        QLinearGradient g(0, 0, 0, 835);
        g.setColorAt(0, QColor(0x2c, 0x4a, 0x66));
        g.setColorAt(0.5, QColor(0x1a, 0x31, 0x48));
        g.setColorAt(1, QColor(0x0f, 0x1f, 0x30));
        p.fillRect(fundo.rect(), g);
        p.setPen(QColor(255, 255, 255, 10));
        for (int x = -835; x < 1391; x += 24)
            p.drawLine(x, 835, x + 835, 0);
    }
    fundo.save(pasta + QStringLiteral("/fundo.png"));

    QImage logo = tela(64, 64);
    {
        QPainter p(&logo);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xfe, 0xb4, 0x56));
        p.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
        p.setPen(QPen(QColor(0x10, 0x20, 0x2f), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(16, 18), QPointF(32, 48), QPointF(48, 18)}));
    }
    logo.save(pasta + QStringLiteral("/icone.png"));

    desenharIcone(pasta + QStringLiteral("/gravar.png"), [](QPainter &p) {
        p.drawPolyline(QPolygonF({QPointF(10, 25), QPointF(20, 36), QPointF(39, 12)}));
    });
    desenharIcone(pasta + QStringLiteral("/cancelar.png"), [](QPainter &p) {
        p.drawEllipse(QRectF(7, 7, 34, 34));
        p.drawLine(QPointF(16, 16), QPointF(32, 32));
        p.drawLine(QPointF(32, 16), QPointF(16, 32));
    });
    desenharIcone(pasta + QStringLiteral("/consumo.png"), [](QPainter &p) {
        p.drawRoundedRect(QRectF(11, 6, 26, 36), 3, 3);
        for (int y = 15; y <= 33; y += 6)
            p.drawLine(QPointF(17, y), QPointF(31, y));
    });
    desenharIcone(pasta + QStringLiteral("/comanda.png"), [](QPainter &p) {
        p.drawRoundedRect(QRectF(9, 8, 30, 34), 3, 3);
        p.drawLine(QPointF(24, 17), QPointF(24, 33));
        p.drawLine(QPointF(16, 25), QPointF(32, 25));
    });
    desenharIcone(pasta + QStringLiteral("/balanca.png"), [](QPainter &p) {
        p.drawLine(QPointF(24, 8), QPointF(24, 38));
        p.drawLine(QPointF(10, 14), QPointF(38, 14));
        p.drawLine(QPointF(14, 40), QPointF(34, 40));
        // The angles are in sixteenths of a degree, so each arc starts at 180° and sweeps 180°,
        // giving the lower half of its ellipse as a pan under the beam.
        p.drawArc(QRectF(4, 16, 14, 12), 180 * 16, 180 * 16);
        p.drawArc(QRectF(30, 16, 14, 12), 180 * 16, 180 * 16);
    });
    return 0;
}
