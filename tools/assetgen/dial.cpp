#include "dial.h"

#include "raster.h"

#include <QPainterPath>
#include <QRadialGradient>
#include <QLinearGradient>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace assetgen {

namespace {

// (2|dx| + 1)^2 + (2|dy| + 1)^2 <= this means the far corner of the pixel is
// within radius sqrt(17477) / 2 ~ 66.1 of the middle of the centre pixel.
constexpr int kDiscLimit = 17477;

// Radii of the rings, in pixels of the 1x picture, measured from the middle
// of the centre pixel.
constexpr double kCx = kDialCentreX + 0.5;
constexpr double kCy = kDialCentreY + 0.5;
constexpr double kFaceRadius = 51.5; // grey face: x 18..120, y 19..121
constexpr double kLineOuter = 52.7; // thin brown line around the face
constexpr double kRingOuter = 64.6; // blue ring; black outline beyond
constexpr double kPictureRadius = 44.5; // where the hour pictures sit

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kFace{239, 239, 239};
constexpr Rgb kLine{99, 49, 41};
constexpr Rgb kRing{41, 49, 198};
constexpr Rgb kRingDeep{20, 24, 112};

const std::vector<Rgb>& palette()
{
    static const std::vector<Rgb> p = {
        kBlack, //  0
        kWhite, //  1
        kFace, //  2
        kLine, //  3
        kRing, //  4
        {30, 36, 156}, //  5 deeper blue, lower right of the ring
        kRingDeep, //  6
        {64, 74, 214}, //  7 the glow around the gleam
        {86, 96, 222}, //  8 lighter blues towards the gleam
        {146, 154, 236}, //  9
        {206, 210, 249}, // 10
        {64, 64, 64}, // 11 greys of the balls
        {112, 112, 112}, // 12
        {160, 160, 160}, // 13
        {200, 200, 200}, // 14
        {222, 222, 222}, // 15
        {110, 66, 28}, // 16 palm trunk
        {168, 112, 56}, // 17
        {232, 204, 140}, // 18 sand
        {20, 96, 24}, // 19 palm leaves
        {44, 150, 40}, // 20
        {130, 200, 80}, // 21
        {255, 222, 0}, // 22 cat and star
        {255, 244, 160}, // 23
        {206, 146, 0}, // 24
        {255, 0, 255}, // 25 outside the disc
        {140, 96, 0}, // 26 outlines of the yellow pictures
        {220, 0, 0}, // 27 rabbit's eyes
        {255, 160, 176}, // 28 pink noses and ears
        {170, 140, 135}, // 29 brown line against the face
        {70, 49, 120}, // 30 brown line against the ring
    };
    return p;
}

Rgb mix(Rgb a, Rgb b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    auto m = [t](int x, int y) { return std::uint8_t(std::lround(x + (y - x) * t)); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// The ring is lit from the upper left: a white gleam there, a deeper blue
// towards the lower right and plain blue in between.
Rgb ringColour(double dx, double dy, double r)
{
    const double across = (r - kLineOuter) / (kRingOuter - kLineOuter) * 2.0 - 1.0; // -1 .. 1
    const double ux = dx / r, uy = dy / r;
    const double facing = (-ux - uy) / std::numbers::sqrt2; // 1 at the upper left
    double angle = std::acos(std::clamp(facing, -1.0, 1.0)); // 0 at the upper left

    Rgb c = kRing;
    // Shade towards the lower right, and a little at both edges of the band.
    const double shade = facing < 0 ? std::pow(-facing, 1.3) * 0.8 : 0.0;
    c = mix(c, kRingDeep, shade + 0.25 * std::pow(std::abs(across), 6));
    // A soft glow and a sharp gleam at the upper left, a little inside the
    // middle of the band.
    const double glow = std::exp(-std::pow(angle / 0.75, 2)) * std::exp(-std::pow((across + 0.1) / 0.8, 2));
    const double gleam = std::exp(-std::pow(angle / 0.32, 2)) * std::exp(-std::pow((across + 0.15) / 0.33, 2));
    c = mix(c, {150, 158, 238}, glow * 0.55);
    c = mix(c, kWhite, gleam * 1.15);
    return c;
}

Rgb backgroundAt(double x, double y)
{
    const double dx = x - kCx, dy = y - kCy;
    const double r = std::hypot(dx, dy);
    if (r <= kFaceRadius)
        return kFace;
    if (r <= kLineOuter)
        return kLine;
    if (r <= kRingOuter)
        return ringColour(dx, dy, r);
    return kBlack;
}

QPointF hourPoint(int hour, double radius)
{
    const double a = hour * std::numbers::pi / 6.0;
    return {kCx + radius * std::sin(a), kCy - radius * std::cos(a)};
}

QPen pen(Rgb c, double width)
{
    QPen p(toColor(c), width);
    p.setJoinStyle(Qt::RoundJoin);
    p.setCapStyle(Qt::RoundCap);
    return p;
}

// The pictures are drawn in two layers: the shapes, then the small details
// on top (eyes, noses). At 1x each layer is laid down with hard edges so
// that the few palette colours are not smeared into in-between shades.
enum class Layer { Shapes, Details };

const Rgb kOutlineYellow = palette()[26];
const Rgb kPink = palette()[28];

// Each picture is drawn around (0, 0) in a box of about 10 x 10 units.
void paintPalm(QPainter& p, Layer layer)
{
    if (layer != Layer::Shapes)
        return;
    const Rgb trunkDark = palette()[16], trunk = palette()[17], sand = palette()[18];
    const Rgb leafDark = palette()[19], leaf = palette()[20], leafLight = palette()[21];
    // A little sand island.
    p.setPen(pen(trunkDark, 0.4));
    p.setBrush(toColor(sand));
    p.drawEllipse(QPointF(0, 4.1), 4.2, 1.25);
    // A gently bent trunk, outlined.
    QPainterPath stem;
    const QPointF top(0.8, -1.9);
    stem.moveTo(-0.6, 4.0);
    stem.quadTo(QPointF(-1.0, 0.8), top);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(trunkDark, 1.9));
    p.drawPath(stem);
    p.setPen(pen(trunk, 1.0));
    p.drawPath(stem);
    // Fronds: curved, tapering leaves drooping from the crown.
    struct Frond {
        double tx, ty, bend;
    };
    const Frond fronds[] = {
        {-5.0, 2.3, 1.5}, {-3.6, -1.3, 0.9}, {0.5, -2.7, 0.5}, {3.5, -1.5, 0.9},
        {5.0, 2.1, 1.5},  {2.0, 3.1, 0.6},   {-1.8, 3.2, 0.6},
    };
    const QPointF crown(top.x(), top.y() - 0.3);
    for (const Frond& f : fronds) {
        const QPointF tip(crown.x() + f.tx, crown.y() + f.ty);
        const double len = std::hypot(f.tx, f.ty);
        double nx = -f.ty / len, ny = f.tx / len;
        if (ny > 0 || (ny == 0 && nx > 0)) { // bow every leaf upwards
            nx = -nx;
            ny = -ny;
        }
        const QPointF bow((crown.x() + tip.x()) / 2 + nx * f.bend, (crown.y() + tip.y()) / 2 + ny * f.bend);
        const double w = 0.9;
        QPainterPath leafPath;
        leafPath.moveTo(crown);
        leafPath.quadTo(QPointF(bow.x() + nx * w, bow.y() + ny * w), tip);
        leafPath.quadTo(QPointF(bow.x() - nx * w, bow.y() - ny * w), crown);
        p.setPen(pen(leafDark, 0.45));
        p.setBrush(toColor(leaf));
        p.drawPath(leafPath);
        QPainterPath rib;
        rib.moveTo(crown);
        rib.quadTo(QPointF(bow.x() + nx * 0.3, bow.y() + ny * 0.3), tip);
        p.setPen(pen(leafLight, 0.45));
        p.setBrush(Qt::NoBrush);
        p.drawPath(rib);
    }
    // Two coconuts under the crown.
    p.setPen(Qt::NoPen);
    p.setBrush(toColor(trunkDark));
    p.drawEllipse(QPointF(crown.x() - 0.7, crown.y() + 1.0), 0.7, 0.7);
    p.drawEllipse(QPointF(crown.x() + 0.7, crown.y() + 1.1), 0.7, 0.7);
}

void paintCat(QPainter& p, Layer layer)
{
    const Rgb yellow = palette()[22], light = palette()[23];
    if (layer == Layer::Shapes) {
        p.setPen(pen(kOutlineYellow, 0.5));
        p.setBrush(toColor(yellow));
        for (int s : {-1, 1}) {
            QPolygonF ear;
            ear << QPointF(s * 3.8, -0.6) << QPointF(s * 3.4, -4.8) << QPointF(s * 0.6, -2.8);
            p.drawPolygon(ear);
        }
        QRadialGradient shine(QPointF(-1.3, -0.8), 4.6);
        shine.setColorAt(0.0, toColor(light));
        shine.setColorAt(0.4, toColor(yellow));
        shine.setColorAt(1.0, toColor(yellow));
        p.setBrush(shine);
        p.drawEllipse(QPointF(0, 0.7), 4.1, 3.5);
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(toColor(kPink));
    for (int s : {-1, 1}) {
        QPolygonF inner;
        inner << QPointF(s * 3.1, -1.6) << QPointF(s * 3.1, -3.8) << QPointF(s * 1.7, -2.6);
        p.drawPolygon(inner);
    }
    p.setBrush(toColor(kBlack));
    p.drawEllipse(QPointF(-1.5, 0.0), 0.6, 0.85);
    p.drawEllipse(QPointF(1.5, 0.0), 0.6, 0.85);
    QPolygonF nose;
    nose << QPointF(-0.85, 1.2) << QPointF(0.85, 1.2) << QPointF(0, 2.2);
    p.setBrush(toColor(kPink));
    p.drawPolygon(nose);
    p.setPen(pen(kOutlineYellow, 0.35));
    p.setBrush(Qt::NoBrush);
    QPainterPath mouth;
    mouth.moveTo(-1.0, 2.5);
    mouth.quadTo(QPointF(-0.4, 2.9), QPointF(0, 2.0));
    mouth.quadTo(QPointF(0.4, 2.9), QPointF(1.0, 2.5));
    p.drawPath(mouth);
}

void paintStar(QPainter& p, Layer layer)
{
    if (layer != Layer::Shapes)
        return;
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const double a = i * std::numbers::pi / 5.0;
        const double r = (i % 2 == 0) ? 5.1 : 2.2;
        star << QPointF(r * std::sin(a), 0.4 - r * std::cos(a));
    }
    QLinearGradient g(QPointF(-3, -4), QPointF(3, 4));
    g.setColorAt(0.0, toColor(palette()[23]));
    g.setColorAt(0.4, toColor(palette()[22]));
    g.setColorAt(1.0, toColor(palette()[24]));
    p.setPen(pen(kOutlineYellow, 0.5));
    p.setBrush(g);
    p.drawPolygon(star);
}

void paintRabbit(QPainter& p, Layer layer)
{
    const Rgb grey = palette()[12];
    const QPointF head(0, 1.6);
    if (layer == Layer::Shapes) {
        for (int s : {-1, 1}) {
            p.save();
            p.translate(s * 1.4, -2.4);
            p.rotate(s * 12);
            p.setBrush(toColor(kWhite));
            p.setPen(pen(grey, 0.45));
            p.drawEllipse(QPointF(0, 0), 1.1, 2.8);
            p.restore();
        }
        p.setPen(pen(grey, 0.45));
        p.setBrush(toColor(kWhite));
        p.drawEllipse(head, 3.5, 3.0);
        return;
    }
    for (int s : {-1, 1}) {
        p.save();
        p.translate(s * 1.4, -2.4);
        p.rotate(s * 12);
        p.setPen(Qt::NoPen);
        p.setBrush(toColor(kPink));
        p.drawEllipse(QPointF(0, 0.2), 0.45, 1.9);
        p.restore();
    }
    p.setPen(Qt::NoPen);
    p.setBrush(toColor(palette()[27]));
    p.drawEllipse(QPointF(head.x() - 1.4, head.y() - 0.5), 0.7, 0.7);
    p.drawEllipse(QPointF(head.x() + 1.4, head.y() - 0.5), 0.7, 0.7);
    p.setBrush(toColor(kPink));
    p.drawEllipse(QPointF(head.x(), head.y() + 0.9), 0.6, 0.45);
}

void paintBall(QPainter& p, Layer layer)
{
    if (layer != Layer::Shapes)
        return;
    QRadialGradient g(QPointF(-0.9, -0.9), 3.6, QPointF(-1.0, -1.0));
    g.setColorAt(0.0, toColor(kWhite));
    g.setColorAt(0.25, toColor(palette()[15]));
    g.setColorAt(0.65, toColor(palette()[13]));
    g.setColorAt(1.0, toColor(palette()[12]));
    p.setPen(pen(palette()[11], 0.45));
    p.setBrush(g);
    p.drawEllipse(QPointF(0, 0), 2.9, 2.9);
}

constexpr double kPictureScale = 1.2;

void paintHourPictures(QPainter& p, Layer layer)
{
    for (int hour = 1; hour <= 12; ++hour) {
        p.save();
        p.translate(hourPoint(hour % 12, kPictureRadius));
        p.scale(kPictureScale, kPictureScale);
        switch (hour) {
        case 12:
            paintPalm(p, layer);
            break;
        case 3:
            paintCat(p, layer);
            break;
        case 6:
            paintStar(p, layer);
            break;
        case 9:
            paintRabbit(p, layer);
            break;
        default:
            paintBall(p, layer);
            break;
        }
        p.restore();
    }
}

// Distance from point (x, y), in 1x units, to the nearest pixel square that
// lies outside the disc (looks no further than two pixels).
double distanceToOutside(double x, double y)
{
    const int px = int(std::floor(x)), py = int(std::floor(y));
    double best = 3.0;
    for (int qy = py - 2; qy <= py + 2; ++qy)
        for (int qx = px - 2; qx <= px + 2; ++qx) {
            if (inDial(qx, qy))
                continue;
            const double ex = std::max({qx - x, 0.0, x - (qx + 1)});
            const double ey = std::max({qy - y, 0.0, y - (qy + 1)});
            best = std::min(best, std::hypot(ex, ey));
        }
    return best;
}

} // namespace

bool inDial(int x, int y)
{
    if (x < 0 || y < 0 || x >= kDialSize || y >= kDialSize)
        return false;
    const int ax = 2 * std::abs(x - kDialCentreX) + 1;
    const int ay = 2 * std::abs(y - kDialCentreY) + 1;
    return ax * ax + ay * ay <= kDiscLimit;
}

std::vector<Rgb> dialPalette()
{
    return palette();
}

QImage renderDial(int scale)
{
    const int ss = 8;
    const int n = kDialSize * scale * ss;
    QImage big(n, n, QImage::Format_ARGB32_Premultiplied);
    const double unit = 1.0 / (scale * ss);
    for (int j = 0; j < n; ++j) {
        auto* row = reinterpret_cast<QRgb*>(big.scanLine(j));
        for (int i = 0; i < n; ++i) {
            const Rgb c = backgroundAt((i + 0.5) * unit, (j + 0.5) * unit);
            row[i] = qRgb(c.r, c.g, c.b);
        }
    }
    const bool crisp = scale == 1;
    QImage out = downsample(big, ss);
    for (Layer layer : {Layer::Shapes, Layer::Details}) {
        big.fill(Qt::transparent);
        {
            QPainter p(&big);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.scale(scale * ss, scale * ss);
            paintHourPictures(p, layer);
        }
        const QImage top = downsample(big, ss);
        for (int y = 0; y < out.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
            const auto* over = reinterpret_cast<const QRgb*>(top.constScanLine(y));
            for (int x = 0; x < out.width(); ++x) {
                const int a = qAlpha(over[x]);
                if (crisp) {
                    if (a >= 128)
                        row[x] = qRgb(qRed(over[x]), qGreen(over[x]), qBlue(over[x]));
                    continue;
                }
                auto blend = [a](int under, int above) { return (above * a + under * (255 - a) + 127) / 255; };
                row[x] = qRgb(blend(qRed(row[x]), qRed(over[x])), blend(qGreen(row[x]), qGreen(over[x])),
                              blend(qBlue(row[x]), qBlue(over[x])));
            }
        }
    }
    // Cut along the 1x disc and keep a black rim of about one 1x pixel along
    // the cut, so that the outline reads the same at every scale.
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if (!inDial(x / scale, y / scale)) {
                row[x] = qRgba(0, 0, 0, 0);
                continue;
            }
            const double d = distanceToOutside((x + 0.5) / scale, (y + 0.5) / scale);
            if (d < 0.9)
                row[x] = qRgb(0, 0, 0);
        }
    }
    return out;
}

Indexed dialIndexed()
{
    const QImage rgb = renderDial(1);
    Indexed out;
    out.width = out.height = kDialSize;
    out.palette = palette();
    out.pixels.resize(std::size_t(kDialSize) * kDialSize);
    std::vector<int> used(out.palette.size(), 0);
    for (int y = 0; y < kDialSize; ++y)
        for (int x = 0; x < kDialSize; ++x) {
            int index = kDialTransparent;
            if (inDial(x, y))
                index = nearestIndex(out.palette, toRgb(rgb.pixel(x, y)), {kDialTransparent});
            out.pixels[std::size_t(y) * kDialSize + x] = std::uint8_t(index);
            ++used[index];
        }
    std::string unused;
    for (std::size_t i = 0; i < used.size(); ++i)
        if (used[i] == 0) {
            unused.append(" ");
            unused.append(std::to_string(i));
        }
    if (!unused.empty())
        throw std::runtime_error("dial palette entries not used by any pixel:" + unused);
    return out;
}

} // namespace assetgen
