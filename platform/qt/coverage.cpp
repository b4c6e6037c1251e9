#include "coverage.h"

#include <algorithm>

namespace platform::qt {

namespace {

void draw(QPainter& p, const Figure& f)
{
    const QRectF box(QPointF(f.a, f.b), QPointF(f.c, f.d));
    QPen pen(Qt::white, f.penWidth);
    pen.setCapStyle(static_cast<Qt::PenCapStyle>(f.cap));
    switch (f.kind) {
    case Figure::Line:
        p.setPen(pen);
        p.drawLine(QPointF(f.a, f.b), QPointF(f.c, f.d));
        break;
    case Figure::EllipseFill:
    case Figure::RectFill:
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        f.kind == Figure::EllipseFill ? p.drawEllipse(box) : p.drawRect(box);
        break;
    case Figure::EllipseOutline:
    case Figure::RectOutline:
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        f.kind == Figure::EllipseOutline ? p.drawEllipse(box) : p.drawRect(box);
        break;
    }
}

// Drawn in white on a transparent image, a figure leaves its coverage in
// the alpha channel; only the part it reaches is kept. The image is kept
// for the next figure, with the painter's engine Qt keeps with it.
Coverage render(QImage& scratch, const Figure& f, const QRect& box)
{
    Coverage out;
    if (box.isEmpty())
        return out;
    if (scratch.width() < box.width() || scratch.height() < box.height())
        scratch = QImage(box.size().expandedTo(scratch.size()), QImage::Format_ARGB32_Premultiplied);
    const QRect local(QPoint(0, 0), box.size());
    {
        QPainter p(&scratch);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(local, Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setClipRect(local);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-box.topLeft());
        draw(p, f);
    }
    const QImage& image = scratch;
    int top = -1, bottom = -1;
    for (int y = 0; y < local.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int left = local.width(), right = -1;
        for (int x = 0; x < local.width(); ++x)
            if (qAlpha(row[x]))
                left = std::min(left, x), right = x;
        if (right < 0) {
            if (top >= 0)
                out.rows.push_back({box.left(), 0, out.alpha.size()});
            continue;
        }
        if (top < 0)
            top = y;
        bottom = y;
        out.rows.push_back({box.left() + left, right - left + 1, out.alpha.size()});
        for (int x = left; x <= right; ++x)
            out.alpha.push_back(static_cast<std::uint8_t>(qAlpha(row[x])));
    }
    if (top < 0)
        return out;
    out.rows.resize(static_cast<std::size_t>(bottom - top + 1));   // no empty rows after the last
    int left = box.right(), right = box.left();
    for (const Coverage::Span& span : out.rows) {
        if (span.width > 0)
            left = std::min(left, span.left), right = std::max(right, span.left + span.width - 1);
    }
    out.box = QRect(QPoint(left, box.top() + top), QPoint(right, box.top() + bottom));
    out.rows.shrink_to_fit();
    out.alpha.shrink_to_fit();
    return out;
}

// c * a + d * (255 - a), over 255, rounded, for each channel of two opaque
// pixels; two channels at a time, eight bits apart, in one product each.
inline QRgb mix(QRgb c, QRgb d, std::uint32_t a)
{
    const std::uint32_t na = 255 - a;
    std::uint32_t rb = (c & 0xFF00FFu) * a + (d & 0xFF00FFu) * na + 0x800080u;
    rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
    std::uint32_t ag = ((c >> 8) & 0xFF00FFu) * a + ((d >> 8) & 0xFF00FFu) * na + 0x800080u;
    ag = (ag + ((ag >> 8) & 0xFF00FFu)) & 0xFF00FF00u;
    return ag | rb;
}

} // namespace

const Coverage& CoverageCache::of(const Figure& figure, const QRect& box)
{
    auto found = entries_.find(figure);
    if (found == entries_.end()) {
        if (entries_.size() >= Capacity) {
            auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& x, const auto& y) {
                return x.second.lastUse < y.second.lastUse;
            });
            entries_.erase(oldest);
        }
        found = entries_.emplace(figure, Entry{render(scratch_, figure, box), 0}).first;
    }
    found->second.lastUse = ++uses_;
    return found->second.coverage;
}

bool Blendable(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image.devicePixelRatio() == 1.0;
    default:
        return false;
    }
}

void Blend(QImage& target, QPoint offset, const Coverage& coverage, QRgb colour, const QRect& clip)
{
    const QRect area = coverage.box.intersected(clip).intersected(target.rect().translated(-offset));
    if (area.isEmpty())
        return;
    const QRgb solid = 0xFF000000u | colour;
    uchar* bits = target.bits();
    const qsizetype bytesPerLine = target.bytesPerLine();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const Coverage::Span& span = coverage.rows[static_cast<std::size_t>(y - coverage.box.top())];
        const int from = std::max(area.left(), span.left);
        const int to = std::min(area.right() + 1, span.left + span.width);
        const std::uint8_t* row = coverage.alpha.data() + span.at;
        auto* line = reinterpret_cast<QRgb*>(bits + (y + offset.y()) * bytesPerLine);
        for (int x = from; x < to; ++x) {
            const std::uint32_t a = row[x - span.left];
            QRgb& px = line[x + offset.x()];
            if (a == 255)
                px = solid;
            else if (a != 0)
                px = mix(solid, px | 0xFF000000u, a);
        }
    }
}

} // namespace platform::qt
