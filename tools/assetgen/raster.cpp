#include "raster.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <tuple>

namespace assetgen {

QImage downsample(const QImage& big, int factor)
{
    const QImage src = big.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = src.width() / factor, h = src.height() / factor;
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const int n = factor * factor;
    for (int y = 0; y < h; ++y) {
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int a = 0, r = 0, g = 0, b = 0;
            for (int sy = 0; sy < factor; ++sy) {
                const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y * factor + sy));
                for (int sx = 0; sx < factor; ++sx) {
                    const QRgb p = row[x * factor + sx];
                    a += qAlpha(p);
                    r += qRed(p);
                    g += qGreen(p);
                    b += qBlue(p);
                }
            }
            dst[x] = qRgba((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n, (a + n / 2) / n);
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32);
}

QImage renderSupersampled(int width, int height, int factor, const std::function<void(QPainter&)>& paint)
{
    QImage big(width * factor, height * factor, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    {
        QPainter p(&big);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.scale(factor, factor);
        paint(p);
    }
    return downsample(big, factor);
}

Rgb toRgb(QRgb c)
{
    return {std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c))};
}

QColor toColor(Rgb c)
{
    return QColor(c.r, c.g, c.b);
}

int nearestIndex(const std::vector<Rgb>& palette, Rgb c, const std::vector<int>& skip)
{
    int best = -1;
    long bestDistance = 0;
    for (int i = 0; i < int(palette.size()); ++i) {
        if (std::find(skip.begin(), skip.end(), i) != skip.end())
            continue;
        const long dr = long(c.r) - palette[i].r;
        const long dg = long(c.g) - palette[i].g;
        const long db = long(c.b) - palette[i].b;
        const long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    if (best < 0)
        throw std::runtime_error("no palette entry to match against");
    return best;
}

std::vector<Rgb> medianCut(const QImage& image, int count)
{
    struct Entry {
        std::uint32_t rgb;
        long weight;
    };
    std::map<std::uint32_t, long> histogram;
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            const QRgb p = src.pixel(x, y);
            if (qAlpha(p) >= 128)
                ++histogram[p & 0xffffff];
        }
    std::vector<Entry> entries;
    for (const auto& [rgb, weight] : histogram)
        entries.push_back({rgb, weight});
    if (entries.empty())
        return {};

    auto channel = [](std::uint32_t rgb, int c) { return int((rgb >> (16 - 8 * c)) & 0xff); };
    struct Box {
        std::size_t begin, end;
    };
    std::vector<Box> boxes{{0, entries.size()}};
    auto widest = [&](const Box& b, int& range) {
        int bestChannel = 0;
        range = -1;
        for (int c = 0; c < 3; ++c) {
            int lo = 255, hi = 0;
            for (std::size_t i = b.begin; i < b.end; ++i) {
                lo = std::min(lo, channel(entries[i].rgb, c));
                hi = std::max(hi, channel(entries[i].rgb, c));
            }
            if (hi - lo > range) {
                range = hi - lo;
                bestChannel = c;
            }
        }
        return bestChannel;
    };
    while (int(boxes.size()) < count) {
        // Split the box whose widest channel range is largest (first wins).
        int pick = -1, pickRange = 0, pickChannel = 0;
        for (int i = 0; i < int(boxes.size()); ++i) {
            if (boxes[i].end - boxes[i].begin < 2)
                continue;
            int range = 0;
            const int c = widest(boxes[i], range);
            if (range > pickRange) {
                pick = i;
                pickRange = range;
                pickChannel = c;
            }
        }
        if (pick < 0)
            break;
        Box& b = boxes[pick];
        std::stable_sort(entries.begin() + b.begin, entries.begin() + b.end, [&](const Entry& l, const Entry& r) {
            const int lc = channel(l.rgb, pickChannel), rc = channel(r.rgb, pickChannel);
            return lc != rc ? lc < rc : l.rgb < r.rgb;
        });
        long total = 0;
        for (std::size_t i = b.begin; i < b.end; ++i)
            total += entries[i].weight;
        long running = 0;
        std::size_t split = b.begin + 1;
        for (std::size_t i = b.begin; i < b.end - 1; ++i) {
            running += entries[i].weight;
            split = i + 1;
            if (running * 2 >= total)
                break;
        }
        const Box upper{split, b.end};
        b.end = split;
        boxes.push_back(upper);
    }
    std::vector<Rgb> result;
    for (const Box& b : boxes) {
        long w = 0, r = 0, g = 0, bl = 0;
        for (std::size_t i = b.begin; i < b.end; ++i) {
            const long wt = entries[i].weight;
            w += wt;
            r += wt * channel(entries[i].rgb, 0);
            g += wt * channel(entries[i].rgb, 1);
            bl += wt * channel(entries[i].rgb, 2);
        }
        result.push_back(
            {std::uint8_t((r + w / 2) / w), std::uint8_t((g + w / 2) / w), std::uint8_t((bl + w / 2) / w)});
    }
    std::sort(result.begin(), result.end(),
              [](Rgb a, Rgb b) { return std::tuple(a.r, a.g, a.b) < std::tuple(b.r, b.g, b.b); });
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

} // namespace assetgen
