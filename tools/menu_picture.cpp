// Draws the main window's picture (a car on a road under the program's name) and writes it as the PNG
// kept in the sources; the build embeds its pixels (varnel-embedpic), shown as they are, at this size.
//   varnel-menupic src/app/menu.png
#include <QGuiApplication>
#include <QFontInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <QTransform>

#include <algorithm>

namespace
{

// Every coordinate is a fraction of the size, so the drawing stretches with it. Later shapes cover
// earlier ones, so the order of the calls is the stacking order.
QImage menuPicture(const QSize& size, const QFont& font)
{
    QImage pm(size, QImage::Format_RGB32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, size.height());
    bg.setColorAt(0, QColor(0x2f, 0x6f, 0xb7));
    bg.setColorAt(1, QColor(0x0f, 0x32, 0x60));
    p.fillRect(pm.rect(), bg);

    // A plain car silhouette on a road.
    const double w = size.width(), h = size.height();
    // Stays in force for all the shapes below: none gets an outline until the text sets its own
    // pen.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    // At height 400 the road runs from y 288 to 308. The wheels, centred at 268 with radius 26,
    // reach down to 294 and so stand on it.
    p.drawRect(QRectF(0, h * 0.72, w, h * 0.05));
    QPainterPath body;
    body.moveTo(w * 0.12, h * 0.66);
    body.lineTo(w * 0.16, h * 0.55);
    body.lineTo(w * 0.32, h * 0.52);
    body.lineTo(w * 0.42, h * 0.40);
    body.lineTo(w * 0.66, h * 0.40);
    body.lineTo(w * 0.78, h * 0.52);
    body.lineTo(w * 0.88, h * 0.55);
    body.lineTo(w * 0.90, h * 0.66);
    body.closeSubpath();
    p.setBrush(QColor(0xf2, 0xf6, 0xfb));
    p.drawPath(body);
    p.setBrush(QColor(0x5b, 0x8f, 0xc9));
    QPainterPath glass;
    glass.moveTo(w * 0.36, h * 0.52);
    glass.lineTo(w * 0.44, h * 0.43);
    glass.lineTo(w * 0.64, h * 0.43);
    glass.lineTo(w * 0.73, h * 0.52);
    glass.closeSubpath();
    p.drawPath(glass);
    p.setBrush(QColor(0x22, 0x22, 0x22));
    const double r = h * 0.065;
    p.drawEllipse(QPointF(w * 0.28, h * 0.67), r, r);
    p.drawEllipse(QPointF(w * 0.74, h * 0.67), r, r);
    p.setBrush(QColor(0xbb, 0xbb, 0xbb));
    p.drawEllipse(QPointF(w * 0.28, h * 0.67), r * 0.45, r * 0.45);
    p.drawEllipse(QPointF(w * 0.74, h * 0.67), r * 0.45, r * 0.45);

    // The two lines are outlines of the font, scaled.
    auto line = [&](const QString& text, const QRectF& box, double pixelHeight, bool bold) {
        QPainterPath path;
        path.addText(0, 0, font, text);
        const QRectF r = path.boundingRect();
        // At height 400 the title asks for 30 pixels: 30 / 13 gives about 2.3. The lower bound of
        // 1 keeps the division from zero.
        const double scale = pixelHeight / std::max(1, QFontInfo(font).pixelSize());
        QTransform t;
        // Qt applies the scale to a point first and this move second, so the text's centre lands
        // on the box's centre. The box only places the text: it neither clips nor shrinks a line
        // that is too wide.
        t.translate(box.center().x() - r.center().x() * scale, box.center().y() - r.center().y() * scale);
        t.scale(scale, scale);
        // Mapping the path, not the painter, keeps the pen width in image pixels: 2.4 for the
        // title, which thickens its strokes.
        const QPainterPath shown = t.map(path);
        p.setBrush(Qt::white);
        p.setPen(bold ? QPen(Qt::white, 0.08 * pixelHeight) : QPen(Qt::NoPen));
        p.drawPath(shown);
    };
    line(QStringLiteral("Varnel汽车维修管理系统"), QRectF(0, h * 0.08, w, h * 0.12), h * 0.075, true);
    line(QStringLiteral("开单 · 收款 · 客户 · 车辆"), QRectF(0, h * 0.20, w, h * 0.08), h * 0.04, false);
    return pm;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform then. A value already set
    // wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    // Counted after Qt has taken its own options out of argc.
    if (argc != 2) {
        err << "usage: varnel-menupic OUT.png\n";
        return 2;
    }
    // The skin's font at its size on a 96-dpi screen.
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(13);
    // Qt silently substitutes another font for a missing one; QFontInfo tells which was really
    // matched.
    if (!QFontInfo(font).family().contains(QLatin1String("WenQuanYi"))) {
        err << "the font WenQuanYi Micro Hei is missing (fonts-wqy-microhei)\n";
        return 1;
    }
    // The format is fixed to PNG whatever the file's extension.
    if (!menuPicture(QSize(520, 400), font).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        err << "cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
