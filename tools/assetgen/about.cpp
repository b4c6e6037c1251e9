#include "about.h"

#include "dial.h"
#include "raster.h"

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace assetgen {

namespace {

constexpr int kClockWidth = 145, kClockHeight = 141;
// Where the dial picture sits: this centres its disc in the picture.
constexpr int kDialLeft = 3, kDialTop = 0;

constexpr Rgb kDarkRed{64, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kHub{255, 192, 192};
constexpr Rgb kFace{239, 239, 239};

QString loadFont(const char* path)
{
    const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(path));
    if (id < 0)
        throw std::runtime_error(std::string("cannot load font ") + path);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        throw std::runtime_error(std::string("font has no family: ") + path);
    return families.first();
}

// Label text as the clock draws it: hard-edged, hinted, in dark red.
void drawLabel(QPainter& p, const QString& family, int pixelSize, int stretch, bool bold, QRect box,
               const QString& text)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setStretch(stretch);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    p.setFont(font);
    p.setPen(toColor(kDarkRed));
    p.drawText(box, Qt::AlignCenter | Qt::TextDontClip, text);
}

QPointF direction(double degreesFromTwelve)
{
    const double a = degreesFromTwelve * std::numbers::pi / 180.0;
    return {std::sin(a), -std::cos(a)};
}

void drawHand(QPainter& p, QPointF centre, double degrees, double length, double tail, double width, Rgb colour,
              QPointF offset = {})
{
    const QPointF d = direction(degrees);
    QPen pen(toColor(colour), width);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(centre - d * tail + offset, centre + d * length + offset);
}

} // namespace

Indexed aboutClock()
{
    const Indexed dial = dialIndexed();
    QImage canvas(kClockWidth, kClockHeight, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    std::vector<bool> inside(std::size_t(kClockWidth) * kClockHeight, false);
    for (int y = 0; y < kDialSize; ++y)
        for (int x = 0; x < kDialSize; ++x) {
            if (!inDial(x, y))
                continue;
            const Rgb c = dial.palette[dial.at(x, y)];
            canvas.setPixel(x + kDialLeft, y + kDialTop, qRgb(c.r, c.g, c.b));
            inside[std::size_t(y + kDialTop) * kClockWidth + x + kDialLeft] = true;
        }

    const QString sans = loadFont("/usr/share/wine/fonts/tahoma.ttf");
    const QString narrow = loadFont("/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Bold.ttf");
    {
        QPainter p(&canvas);
        p.translate(kDialLeft, kDialTop);
        drawLabel(p, sans, 11, 100, false, QRect(41, 47, 58, 13), QStringLiteral("Velkor Clock"));
        drawLabel(p, narrow, 10, 88, true, QRect(60, 88, 23, 12), QStringLiteral("Quartz"));

        // The hands at 10:08:37, drawn hard-edged as the running clock does.
        const QPointF centre(70.5, 70.5);
        const double hour = (10 + 8 / 60.0 + 37 / 3600.0) * 30.0;
        const double minute = (8 + 37 / 60.0) * 6.0;
        const double second = 37 * 6.0;
        drawHand(p, centre, hour, 25, 3, 3, kDarkRed);
        drawHand(p, centre, hour, 23, 2, 1, {255, 255, 255}, QPointF(1, 1));
        drawHand(p, centre, minute, 40, 3.5, 2, {0, 0, 0});
        drawHand(p, centre, minute, 38, 2, 1, {255, 255, 255}, QPointF(0.5, 0.5));
        drawHand(p, centre, second, 40, 10, 1, kRed);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(toColor(kHub));
        p.drawEllipse(QRectF(67, 67, 6, 6));
    }

    // The dial's colours, white for the outside at 31, then the colours of
    // the label, hands and hub.
    Indexed out;
    out.width = kClockWidth;
    out.height = kClockHeight;
    out.palette = dialPalette();
    out.palette.resize(kAboutClockTransparent);
    out.palette.push_back({255, 255, 255});
    for (Rgb c : {kDarkRed, kRed, kHub})
        out.palette.push_back(c);
    const std::vector<int> reserved = {kDialTransparent, kAboutClockTransparent};
    for (int y = 0; y < kClockHeight; ++y)
        for (int x = 0; x < kClockWidth; ++x) {
            const std::size_t i = std::size_t(y) * kClockWidth + x;
            int index = kAboutClockTransparent;
            if (inside[i])
                index = nearestIndex(out.palette, toRgb(canvas.pixel(x, y)), reserved);
            out.pixels.push_back(std::uint8_t(index));
        }
    return out;
}

namespace {

constexpr int kDedicationWidth = 55, kDedicationHeight = 73;

// A flower of `petals` round petals around a centre, with a lighter inner
// half to each petal.
void drawFlower(QPainter& p, QPointF c, double radius, int petals, double turn, QColor petal, QColor inner,
                QColor middle)
{
    p.setPen(QPen(petal.darker(140), 0.35));
    for (int i = 0; i < petals; ++i) {
        const double a = turn + i * 2 * std::numbers::pi / petals;
        const QPointF at(c.x() + std::cos(a) * radius * 0.55, c.y() + std::sin(a) * radius * 0.55);
        QRadialGradient g(c, radius);
        g.setColorAt(0.0, inner);
        g.setColorAt(1.0, petal);
        p.setBrush(g);
        p.drawEllipse(at, radius * 0.5, radius * 0.5);
    }
    p.setPen(QPen(middle.darker(150), 0.3));
    p.setBrush(middle);
    p.drawEllipse(c, radius * 0.32, radius * 0.32);
}

// A rose seen from above: rings of petals, darker towards the heart.
void drawRose(QPainter& p, QPointF c, double radius)
{
    const QColor rims[] = {QColor(200, 30, 50), QColor(225, 60, 80), QColor(185, 20, 40), QColor(215, 50, 70),
                           QColor(150, 10, 30)};
    p.setPen(QPen(QColor(120, 0, 20), 0.35));
    for (int ring = 0; ring < 5; ++ring) {
        const double r = radius * (1.0 - ring * 0.19);
        p.setBrush(rims[ring]);
        QPainterPath path;
        const int lobes = 5;
        for (int i = 0; i <= lobes * 8; ++i) {
            const double a = ring * 0.7 + i * 2 * std::numbers::pi / (lobes * 8);
            const double wobble = 1.0 + 0.08 * std::cos(a * lobes);
            const QPointF pt(c.x() + std::cos(a) * r * wobble, c.y() + std::sin(a) * r * wobble * 0.9);
            if (i == 0)
                path.moveTo(pt);
            else
                path.lineTo(pt);
        }
        p.drawPath(path);
    }
}

void drawLeaf(QPainter& p, QPointF base, double angleDegrees, double length, double width)
{
    p.save();
    p.translate(base);
    p.rotate(angleDegrees);
    QPainterPath leaf;
    leaf.moveTo(0, 0);
    leaf.quadTo(QPointF(length * 0.5, -width), QPointF(length, 0));
    leaf.quadTo(QPointF(length * 0.5, width), QPointF(0, 0));
    QLinearGradient g(QPointF(0, -width), QPointF(0, width));
    g.setColorAt(0.0, QColor(110, 170, 70));
    g.setColorAt(1.0, QColor(40, 110, 45));
    p.setPen(QPen(QColor(30, 80, 30), 0.35));
    p.setBrush(g);
    p.drawPath(leaf);
    p.setPen(QPen(QColor(150, 200, 110), 0.3));
    p.drawLine(QPointF(0.5, 0), QPointF(length * 0.85, 0));
    p.restore();
}

void drawStem(QPainter& p, QPointF from, QPointF bend, QPointF to)
{
    QPainterPath stem;
    stem.moveTo(from);
    stem.quadTo(bend, to);
    QPen pen(QColor(50, 115, 45), 0.9);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(stem);
}

void paintDedication(QPainter& p)
{
    const double w = kDedicationWidth, h = kDedicationHeight;
    // A warm wall with soft light from the upper left, and a wooden table.
    QRadialGradient wall(QPointF(12, 8), 70);
    wall.setColorAt(0.0, QColor(255, 248, 228));
    wall.setColorAt(1.0, QColor(232, 214, 196));
    p.fillRect(QRectF(0, 0, w, h), wall);
    QLinearGradient table(QPointF(0, 60), QPointF(0, h));
    table.setColorAt(0.0, QColor(178, 118, 72));
    table.setColorAt(1.0, QColor(120, 74, 44));
    p.fillRect(QRectF(0, 60, w, h - 60), table);
    p.setPen(QPen(QColor(205, 150, 100), 0.8));
    p.drawLine(QPointF(0, 60.4), QPointF(w, 60.4));
    p.setPen(QPen(QColor(140, 90, 55), 0.4));
    for (double y : {64.5, 68.8})
        p.drawLine(QPointF(0, y), QPointF(w, y));

    // The vase's shadow on the table.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 55, 35, 110));
    p.drawEllipse(QPointF(31.5, 64.4), 13.0, 2.2);

    // Stems and leaves, behind the vase's neck.
    const QPointF neck(27.5, 41);
    drawStem(p, neck, QPointF(27, 30), QPointF(27.5, 17));
    drawStem(p, neck, QPointF(20, 30), QPointF(14.5, 25));
    drawStem(p, neck, QPointF(35, 30), QPointF(40.5, 22));
    drawStem(p, neck, QPointF(24, 25), QPointF(19, 11));
    drawStem(p, neck, QPointF(32, 24), QPointF(36.5, 10));
    drawStem(p, neck, QPointF(17, 38), QPointF(10, 35));
    drawStem(p, neck, QPointF(38, 38), QPointF(45, 34));
    drawLeaf(p, QPointF(26, 33), 200, 9, 2.2);
    drawLeaf(p, QPointF(29, 32), -20, 9, 2.2);
    drawLeaf(p, QPointF(24, 27), 235, 6.5, 1.7);
    drawLeaf(p, QPointF(31, 27), -55, 6.5, 1.7);

    // The flowers: a rose in the middle, pink and yellow ones beside it,
    // little blue ones at the top and white daisies low down.
    drawFlower(p, QPointF(10, 35), 4.6, 9, 0.2, QColor(245, 245, 240), Qt::white, QColor(245, 190, 40));
    drawFlower(p, QPointF(45, 34), 4.6, 9, 0.5, QColor(245, 245, 240), Qt::white, QColor(245, 190, 40));
    drawFlower(p, QPointF(14.5, 24), 5.6, 5, -0.3, QColor(235, 110, 160), QColor(255, 200, 225), QColor(250, 220, 90));
    drawFlower(p, QPointF(40.5, 21.5), 5.6, 6, 0.1, QColor(250, 200, 30), QColor(255, 240, 140), QColor(210, 110, 20));
    for (QPointF c : {QPointF(19, 10.5), QPointF(22.5, 7.5), QPointF(16, 7)})
        drawFlower(p, c, 2.6, 5, 0.4, QColor(90, 130, 225), QColor(170, 200, 255), QColor(255, 235, 120));
    for (QPointF c : {QPointF(36.5, 9.5), QPointF(33, 6.5), QPointF(39.5, 6)})
        drawFlower(p, c, 2.6, 5, 0.9, QColor(150, 100, 210), QColor(215, 185, 250), QColor(255, 235, 120));
    drawRose(p, QPointF(27.5, 17), 6.8);

    // A round vase with a narrow neck, glazed blue, with a band of white
    // dots and a gleam on the left.
    QPainterPath vase;
    vase.moveTo(23.0, 38.5);
    vase.lineTo(32.0, 38.5);
    vase.cubicTo(31.0, 41.5, 30.8, 43.0, 32.5, 44.5);
    vase.cubicTo(40.5, 47.5, 41.5, 58.0, 35.5, 63.5);
    vase.lineTo(19.5, 63.5);
    vase.cubicTo(13.5, 58.0, 14.5, 47.5, 22.5, 44.5);
    vase.cubicTo(24.2, 43.0, 24.0, 41.5, 23.0, 38.5);
    vase.closeSubpath();
    QRadialGradient glaze(QPointF(23, 50), 16, QPointF(22, 49));
    glaze.setColorAt(0.0, QColor(120, 170, 235));
    glaze.setColorAt(0.5, QColor(45, 95, 185));
    glaze.setColorAt(1.0, QColor(20, 45, 110));
    p.setPen(QPen(QColor(15, 30, 75), 0.6));
    p.setBrush(glaze);
    p.drawPath(vase);
    p.setBrush(QColor(70, 120, 200));
    p.drawEllipse(QPointF(27.5, 38.6), 5.0, 1.2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(245, 240, 220));
    for (int i = 0; i < 7; ++i) {
        const double x = 19.5 + i * 2.67;
        const double y = 53.5 + 0.6 * std::pow((x - 27.5) / 8.0, 2);
        p.drawEllipse(QPointF(x, y), 0.75, 0.75);
    }
    QPainterPath gleam;
    gleam.moveTo(20.5, 49.0);
    gleam.quadTo(QPointF(18.8, 53.0), QPointF(20.2, 58.0));
    QPen shine(QColor(235, 245, 255, 200), 1.1);
    shine.setCapStyle(Qt::RoundCap);
    p.setPen(shine);
    p.setBrush(Qt::NoBrush);
    p.drawPath(gleam);

    // A thin frame.
    p.setPen(QPen(QColor(150, 110, 80), 1.0));
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
}

} // namespace

Indexed dedication()
{
    const QImage rgb = renderSupersampled(kDedicationWidth, kDedicationHeight, 8, paintDedication);
    Indexed out;
    out.width = kDedicationWidth;
    out.height = kDedicationHeight;
    out.palette = medianCut(rgb, 256);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels.push_back(std::uint8_t(nearestIndex(out.palette, toRgb(rgb.pixel(x, y)))));
    out.palette.resize(256);
    return out;
}

} // namespace assetgen
