#include "icons.h"

#include "raster.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>

namespace assetgen {

namespace {

// The usual 16-colour icon palette.
const std::vector<Rgb>& sixteenColours()
{
    static const std::vector<Rgb> p = {
        {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128}, {128, 0, 128},
        {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
        {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
    };
    return p;
}

// A drawing in a 32 x 32 unit box; `line` is the outline width in units,
// chosen by the caller so that outlines stay about a pixel wide when small.
using Drawing = std::function<void(QPainter&, double line)>;

double outlineFor(int size)
{
    return std::max(0.8, 32.0 / size);
}

// At 16 x 16 a drawing scaled down smears into grey, so the small images
// are drawn pixel by pixel. '.' is transparent; the letters pick colours of
// the 16-colour palette.
IconImage fromPixelArt(const std::vector<std::string>& rows)
{
    IconImage icon;
    icon.bitsPerPixel = 4;
    icon.image.width = int(rows.at(0).size());
    icon.image.height = int(rows.size());
    icon.image.palette = sixteenColours();
    for (const std::string& row : rows) {
        if (int(row.size()) != icon.image.width)
            throw std::runtime_error("pixel art rows differ in length");
        for (char c : row) {
            int index = 0;
            switch (c) {
            case '.':
                index = 0;
                break;
            case 'K':
                index = 0;
                break; // black
            case 'M':
                index = 1;
                break; // maroon
            case 'S':
                index = 7;
                break; // silver
            case 'D':
                index = 8;
                break; // grey
            case 'R':
                index = 9;
                break; // red
            case 'W':
                index = 15;
                break; // white
            default:
                throw std::runtime_error(std::string("unknown pixel art colour ") + c);
            }
            icon.image.pixels.push_back(std::uint8_t(index));
            icon.mask.push_back(c == '.');
        }
    }
    return icon;
}

const std::vector<std::string> kBell16 = {
    "......KKKK......", ".....KS..DK.....", "......KKKK......", ".....KWSSDK.....",
    "....KWSSSSDK....", "....KWSSSSDK....", "....KWSSSSDK....", "...KWWSSSSDDK...",
    "...KWSSSSSSDK...", "..KWWSSSSSSDDK..", ".KWWSSSSSSSSDDK.", "KSWSSSSSSSSSSDDK",
    "KSSSSSSSSSSSDDDK", ".KKKKKKKKKKKKKK.", "......KDDK......", ".......KK.......",
};

const std::vector<std::string> kStopwatch16 = {
    ".....KKKKKK.....", ".....KSSSDK.....", ".KK....SD....KK.", ".KSK...SD...KSK.",
    "..KSK.KKKK.KSK..", "....KKSSSSKK....", "...KSSWRRWSDK...", "...KSKWWWWKDK...",
    "..KSWWKWWKWWDK..", "..KSRWWKKWWRDK..", "..KSRWWKKWWRDK..", "..KSWWRWWWWWDK..",
    "...KSRWWWWWDK...", "...KSDWRRWDDK...", "....KKDDDDKK....", "......KKKK......",
};

QImage renderDrawing(const Drawing& draw, int size)
{
    return renderSupersampled(size, size, 8, [&](QPainter& p) {
        p.scale(size / 32.0, size / 32.0);
        draw(p, outlineFor(size));
    });
}

// Reduces an antialiased drawing to a palette and a 1-bit mask: pixels at
// least half covered are opaque and take the nearest palette colour.
IconImage toIcon(const QImage& rgba, const std::vector<Rgb>& palette, int bitsPerPixel)
{
    IconImage icon;
    icon.bitsPerPixel = bitsPerPixel;
    icon.image.width = rgba.width();
    icon.image.height = rgba.height();
    icon.image.palette = palette;
    for (int y = 0; y < rgba.height(); ++y)
        for (int x = 0; x < rgba.width(); ++x) {
            const QRgb c = rgba.pixel(x, y);
            const bool transparent = qAlpha(c) < 128;
            icon.mask.push_back(transparent);
            icon.image.pixels.push_back(transparent ? 0 : std::uint8_t(nearestIndex(palette, toRgb(c))));
        }
    return icon;
}

QPen outlinePen(double width, QColor colour = Qt::black)
{
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

void drawBell(QPainter& p, double line)
{
    // The loop on top: a black ring with a silver ring inside it.
    p.setBrush(Qt::NoBrush);
    const double loop = line > 1.5 ? 3.0 : 2.5;
    p.setPen(outlinePen(1.4 + 1.4 * line));
    p.drawEllipse(QPointF(16, 7.4 - loop), loop, loop);
    p.setPen(outlinePen(1.4, QColor(192, 192, 192)));
    p.drawEllipse(QPointF(16, 7.4 - loop), loop, loop);

    // The clapper hangs below the rim and is partly hidden by it.
    p.setPen(outlinePen(line));
    p.setBrush(QColor(64, 64, 64));
    p.drawEllipse(QPointF(16, 27.6), 2.4, 2.4);

    QPainterPath body;
    body.moveTo(3.5, 25.0);
    body.cubicTo(6.8, 23.6, 8.4, 20.2, 8.7, 15.0);
    body.cubicTo(9.1, 9.6, 11.8, 7.0, 16.0, 7.0);
    body.cubicTo(20.2, 7.0, 22.9, 9.6, 23.3, 15.0);
    body.cubicTo(23.6, 20.2, 25.2, 23.6, 28.5, 25.0);
    body.closeSubpath();
    QLinearGradient shade(QPointF(6, 0), QPointF(27, 0));
    shade.setColorAt(0.0, QColor(200, 200, 200));
    shade.setColorAt(0.22, QColor(248, 248, 248));
    shade.setColorAt(0.45, QColor(200, 200, 200));
    shade.setColorAt(0.8, QColor(150, 150, 150));
    shade.setColorAt(1.0, QColor(120, 120, 120));
    p.setPen(outlinePen(line));
    p.setBrush(shade);
    p.drawPath(body);

    // The rim: a flattened ring in front of the mouth of the bell.
    QLinearGradient rimShade(QPointF(3, 0), QPointF(29, 0));
    rimShade.setColorAt(0.0, QColor(170, 170, 170));
    rimShade.setColorAt(0.25, QColor(230, 230, 230));
    rimShade.setColorAt(1.0, QColor(110, 110, 110));
    p.setBrush(rimShade);
    p.drawEllipse(QPointF(16, 25.0), 12.8, 2.1);

    // A gleam down the left flank.
    QPainterPath gleam;
    gleam.moveTo(13.0, 9.6);
    gleam.cubicTo(11.4, 11.4, 11.2, 14.0, 11.0, 17.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(outlinePen(1.3, Qt::white));
    p.drawPath(gleam);
}

void drawStopwatch(QPainter& p, double line)
{
    const QPointF centre(16, 18);
    const QColor silver(192, 192, 192);
    QLinearGradient metal(QPointF(4, 6), QPointF(28, 30));
    metal.setColorAt(0.0, QColor(245, 245, 245));
    metal.setColorAt(0.45, silver);
    metal.setColorAt(1.0, QColor(110, 110, 110));

    // The push buttons at ten and two o'clock, then the crown on top.
    p.setPen(outlinePen(line));
    p.setBrush(metal);
    for (int side : {-1, 1}) {
        p.save();
        p.translate(centre);
        p.rotate(side * 45);
        p.drawRoundedRect(QRectF(-1.6, -15.2, 3.2, 3.6), 0.6, 0.6);
        p.restore();
    }
    p.drawRect(QRectF(14.4, 2.6, 3.2, 3.2));
    p.drawRoundedRect(QRectF(12.4, 0.6, 7.2, 2.6), 1.0, 1.0);

    // The case and the white face.
    p.drawEllipse(centre, 12.6, 12.6);
    p.setBrush(Qt::white);
    p.setPen(outlinePen(line * 0.8, QColor(128, 128, 128)));
    p.drawEllipse(centre, 10.0, 10.0);

    // Red marks at the hours, longer at the quarters.
    for (int hour = 0; hour < 12; ++hour) {
        const double a = hour * std::numbers::pi / 6.0;
        const double inner = hour % 3 == 0 ? 6.8 : 8.0;
        const QPointF dir(std::sin(a), -std::cos(a));
        p.setPen(outlinePen(hour % 3 == 0 ? 1.6 : 1.1, QColor(255, 0, 0)));
        p.drawLine(centre + dir * inner, centre + dir * 9.0);
    }

    // Hands at about ten past ten, the second hand at thirty-three seconds.
    auto hand = [&](double minutes, double length, double tail, double width, QColor colour) {
        const double a = minutes / 60.0 * 2 * std::numbers::pi;
        const QPointF dir(std::sin(a), -std::cos(a));
        p.setPen(outlinePen(width, colour));
        p.drawLine(centre - dir * tail, centre + dir * length);
    };
    hand(50.8, 5.6, 0.0, 2.0, Qt::black);
    hand(10.0, 8.4, 0.0, 1.5, Qt::black);
    hand(33.0, 8.8, 2.2, 0.9, QColor(255, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(centre, 1.3, 1.3);
}

// The small round clock of the About box: the blue ring, the grey face,
// and the hands at ten past ten.
void drawClockFace(QPainter& p, double line)
{
    const QPointF c(16, 16);
    p.setPen(outlinePen(line));
    QRadialGradient ring(QPointF(11, 10), 22, QPointF(9, 8));
    ring.setColorAt(0.0, QColor(190, 196, 250));
    ring.setColorAt(0.3, QColor(41, 49, 198));
    ring.setColorAt(1.0, QColor(20, 24, 112));
    p.setBrush(ring);
    p.drawEllipse(c, 15.0, 15.0);
    p.setPen(outlinePen(0.8, QColor(99, 49, 41)));
    p.setBrush(QColor(239, 239, 239));
    p.drawEllipse(c, 11.0, 11.0);
    // Small grey balls at the quarters.
    p.setPen(Qt::NoPen);
    for (int quarter = 0; quarter < 4; ++quarter) {
        const double a = quarter * std::numbers::pi / 2;
        const QPointF at = c + QPointF(std::sin(a), -std::cos(a)) * 8.6;
        QRadialGradient ball(at - QPointF(0.4, 0.4), 1.5);
        ball.setColorAt(0.0, Qt::white);
        ball.setColorAt(1.0, QColor(112, 112, 112));
        p.setBrush(ball);
        p.drawEllipse(at, 1.3, 1.3);
    }
    auto hand = [&](double degrees, double length, double width, QColor colour) {
        const double a = degrees * std::numbers::pi / 180;
        p.setPen(outlinePen(width, colour));
        p.drawLine(c, c + QPointF(std::sin(a), -std::cos(a)) * length);
    };
    hand(305, 5.5, 1.8, QColor(64, 0, 0));
    hand(60, 8.5, 1.3, Qt::black);
    hand(200, 9.0, 0.7, QColor(255, 0, 0));
    p.setPen(outlinePen(0.5));
    p.setBrush(QColor(255, 192, 192));
    p.drawEllipse(c, 1.4, 1.4);
}

} // namespace

QImage renderBell(int size)
{
    return renderDrawing(drawBell, size);
}

Bytes bellIco()
{
    return encodeIco({toIcon(renderBell(32), sixteenColours(), 4), fromPixelArt(kBell16)});
}

Bytes stopwatchIco()
{
    return encodeIco({toIcon(renderDrawing(drawStopwatch, 32), sixteenColours(), 4), fromPixelArt(kStopwatch16)});
}

Bytes aboutIco()
{
    const QImage face = renderSupersampled(32, 32, 8, [](QPainter& p) { drawClockFace(p, 1.0); });
    // Black first: the colour bitmap uses index 0 under transparent pixels.
    std::vector<Rgb> palette{{0, 0, 0}};
    for (Rgb c : medianCut(face, 255))
        if (!(c == Rgb{0, 0, 0}))
            palette.push_back(c);
    return encodeIco({toIcon(face, palette, 8)});
}

} // namespace assetgen
