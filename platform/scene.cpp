#include "scene.h"

#include "seam/backend.h"
#include "formcore.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace platform {

namespace {

Rect deviceRect(const RectF& pixels, double scale)
{
    return pixels.scaled(scale).aligned();
}

// Edges on the nearest whole device pixels, for what is filled without a blend.
Rect rounded(const RectF& r)
{
    return {static_cast<int>(std::lround(r.left)), static_cast<int>(std::lround(r.top)),
            static_cast<int>(std::lround(r.right)), static_cast<int>(std::lround(r.bottom))};
}

} // namespace

// Draws controls onto one surface, inside one clip (device pixels).
class Scene::Painter : public ControlVisitor {
public:
    // The clip must outlive the painter.
    Painter(Scene& scene, const Surface& surface, const Region& clip, bool tick)
        : scene_(scene), form_(scene.form_), surface_(surface), clip_(clip), tick_(tick), k_(form_.pixelsPerUnit()),
          s_(surface.scale)
    {
    }

    void background()
    {
        const Pixmap& face = form_.faceImage();
        if (!face.empty() && s_ == 1.0) {
            CopyPixels(face.view(), {0, 0}, surface_.pixels, surface_.origin, clip_);
            return;
        }
        for (const Rect& r : clip_.rects())
            FillRect(surface_.pixels, r.translated(-surface_.origin.x, -surface_.origin.y),
                     Opaque(rgb(form_.BackColor)));
        // Each device pixel takes the picture pixel under its centre, so the
        // picture's edge falls on the device pixels the window's outline,
        // scaled from pixels by rounding, keeps.
        drawPicture(form_.BackgroundPicture, 0, 0);
    }

    // Controls from..to-1, counted from the back, that reach into the clip.
    void controls(std::size_t from, std::size_t to)
    {
        const auto& all = form_.controls();
        for (std::size_t i = from; i < to; ++i) {
            const Control& c = *all[all.size() - 1 - i];
            if (clip_.intersects(deviceRect(c.bounds(k_), s_)))
                c.accept(*this);
        }
    }

    void visit(const Line& l) override
    {
        if (l.Visible == False)
            return;
        blend(figureOf(placeOf(l), k_, s_), l.BorderColor);
    }

    void visit(const Shape& shape) override
    {
        if (shape.Visible == False)
            return;
        RectF r = shape.box(k_);
        if (shape.ShapeKind == 3) { // a circle as wide as the box's smaller side, centred in it
            const double side = std::min(r.right - r.left, r.bottom - r.top);
            const double cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
            r = {cx - side / 2, cy - side / 2, cx + side / 2, cy + side / 2};
        }
        r = {r.left + 0.5, r.top + 0.5, r.right - 0.5, r.bottom - 0.5}; // the outline lies inside the box
        const bool round = shape.ShapeKind == 3;
        const auto figure = [&](Figure::Kind kind) {
            return Figure{kind,        r.left * s_, r.top * s_, r.right * s_, r.bottom * s_, shape.BorderWidth * s_,
                          Figure::Flat};
        };
        if (shape.FillStyle == 0)
            blend(figure(round ? Figure::EllipseFill : Figure::RectFill), shape.FillColor);
        blend(figure(round ? Figure::EllipseOutline : Figure::RectOutline), shape.BorderColor);
    }

    void visit(const Label& l) override
    {
        if (l.Visible == False)
            return;
        const RectF r = l.box(k_).scaled(s_);
        if (!tick_) {
            text(l, r, clip_);
            return;
        }
        const Rect area = r.aligned().intersected(windowRect());
        const LabelMemo::Look look{form_.fontOf(l), l.Caption, l.ForeColor, form_.BackColor, l.BackStyle, r, s_};
        scene_.memos_[&l].paint(surface_.pixels, surface_.origin, clip_, look, area,
                                [&] { text(l, r, clip_.intersected(area)); });
    }

    void visit(const Image& image) override
    {
        if (image.Visible == False || !image.Picture)
            return;
        drawPicture(image.Picture, image.Left * k_, image.Top * k_);
    }

private:
    static std::uint32_t rgb(OLE_COLOR c) { return std::uint32_t(RedOf(c)) << 16 | GreenOf(c) << 8 | BlueOf(c); }

    Rect windowRect() const
    {
        return RectF{0, 0, double(form_.clientWidth()), double(form_.clientHeight())}.scaled(s_).aligned();
    }

    void blend(const Figure& figure, OLE_COLOR colour)
    {
        const Coverage& coverage = scene_.coverage_.of(figure);
        Blend(surface_.pixels, surface_.origin, coverage, rgb(colour), clip_, coverage.box);
    }

    void drawPicture(const Picture& picture, double left, double top)
    {
        const ScaledPicture p = PictureForScale(picture, s_);
        if (!p.pixels)
            return;
        DrawImage(surface_.pixels, p.pixels, left * s_ - surface_.origin.x, top * s_ - surface_.origin.y, s_ / p.ratio,
                  clip_.translated(-surface_.origin.x, -surface_.origin.y));
    }

    // The label's background, where it has one, and its caption in its
    // colour, inside clip.
    void text(const Label& l, const RectF& r, const Region& clip)
    {
        if (l.BackStyle != 0)
            for (const Rect& part : clip.intersected(rounded(r)).rects())
                FillRect(surface_.pixels, part.translated(-surface_.origin.x, -surface_.origin.y),
                         Opaque(rgb(form_.BackColor)));
        if (l.Caption.get().empty())
            return;
        const Coverage& coverage = textOf(l, r);
        Blend(surface_.pixels, surface_.origin, coverage, rgb(l.ForeColor), clip, r.aligned());
    }

    const Coverage& textOf(const Label& l, const RectF& r)
    {
        LabelText& t = scene_.texts_[&l];
        const Font& font = form_.fontOf(l);
        const double wrap = l.WordWrap ? (r.right - r.left) / s_ : 0;
        if (t.font != font || t.caption != l.Caption.get() || t.x != r.left || t.y != r.top || t.scale != s_ ||
            t.wrap != wrap) {
            t = {font,
                 l.Caption,
                 r.left,
                 r.top,
                 s_,
                 wrap,
                 backend::textCoverage(font, l.Caption, r.left, r.top, s_, wrap)};
        }
        return t.coverage;
    }

    Scene& scene_;
    FormCore& form_;
    const Surface& surface_;
    const Region& clip_;
    bool tick_;
    double k_, s_;
};

Scene::Scene(FormCore& form) : form_(form)
{
    const double k = form.pixelsPerUnit();
    for (const Control* c : form.controls()) {
        painted_[c] = c->bounds(k);
        if (c->kind() == Control::Kind::Line)
            lines_[static_cast<const Line*>(c)] = placeOf(static_cast<const Line&>(*c));
    }
}

Scene::~Scene() = default;

Scene::LinePlace Scene::placeOf(const Line& line)
{
    return {line.X1, line.Y1, line.X2, line.Y2, line.BorderWidth, line.Visible != False};
}

Figure Scene::figureOf(const LinePlace& l, double k, double s)
{
    // Coordinates name pixels; a pixel's centre is half a unit in. Inside
    // solid (6) draws a line just as solid does.
    double x1 = l.x1 * k + 0.5, y1 = l.y1 * k + 0.5, x2 = l.x2 * k + 0.5, y2 = l.y2 * k + 0.5;
    // A line a device pixel wide ends square, as such a line does; a
    // wider one ends round.
    Figure::Cap cap = l.width * s <= 1 ? Figure::Square : Figure::Round;
    if (l.width % 2 == 0 && (y1 == y2 || x1 == x2)) {
        // An even width has no middle pixel: a level line covers its own
        // row and the rows under it, an upright one its column and those
        // to its right, and it ends square, so it lies on whole pixels.
        if (y1 == y2)
            y1 += 0.5, y2 += 0.5;
        else
            x1 += 0.5, x2 += 0.5;
        cap = Figure::Square;
    }
    return {Figure::Line, x1 * s, y1 * s, x2 * s, y2 * s, l.width * s, cap};
}

Region Scene::paint(const Surface& surface, const Region& area, bool tick)
{
    const std::size_t count = form_.controls().size();
    const std::optional<std::size_t> rearmost = std::exchange(rearmostChanged_, std::nullopt);
    std::size_t split = std::min(rearmost.value_or(behind_), count);
    // A control behind the kept image that changes once, as the minute hand
    // does, is painted again into it where it was and is; the image is made
    // anew, without it, only when such a control changes at paints running.
    if (split < behind_ && rearmost && !(lastRearmost_ && *lastRearmost_ < behind_))
        split = behind_;
    lastRearmost_ = rearmost;
    // Where the tick moved lines, only the pixels they covered and cover
    // change: at more than a device pixel a pixel, where a hand's box is
    // mostly face that did not change, only those are painted; at one, the
    // box is cheaper to paint than they are to work out. At another density
    // than the last paint, all of the area changes.
    const double s = surface.scale;
    Region clip = tick && s > 1 && !moves_.empty() && s == paintedScale_ ? movedPixels(s, area) : area;
    paintedScale_ = s;
    if (split == 0) {
        behind_ = 0;
        behindImage_ = Pixmap();
        Painter p(*this, surface, clip, tick);
        p.background();
        p.controls(0, count);
        return clip;
    }
    const int width = static_cast<int>(std::ceil(form_.clientWidth() * s));
    const int height = static_cast<int>(std::ceil(form_.clientHeight() * s));
    if (behindScale_ != s || behindImage_.width() != width || behindImage_.height() != height) {
        behindImage_ = Pixmap(); // gone before the new one is made, which can take its place
        behindImage_ = Pixmap(width, height);
        behindStale_ = Rect{0, 0, form_.clientWidth(), form_.clientHeight()};
    } else if (split != behind_) {
        behindStale_ = Rect{0, 0, form_.clientWidth(), form_.clientHeight()};
    }
    behind_ = split;
    behindScale_ = s;
    if (!behindStale_.empty()) {
        const Surface behind{behindImage_.view(), {0, 0}, s};
        const Region stale = std::exchange(behindStale_, Region()).scaledOut(s);
        Painter p(*this, behind, stale, tick);
        p.background();
        p.controls(0, behind_);
    }
    CopyPixels(behindImage_.view(), {0, 0}, surface.pixels, surface.origin, clip);
    Painter(*this, surface, clip, tick).controls(behind_, count);
    return clip;
}

Region Scene::movedPixels(double s, const Region& area)
{
    // Lines that moved repaint only where they were and are, in bands of a
    // few rows, each as wide as the pixels their coverage reaches in it;
    // anything else that moved has all of the area repainted.
    constexpr int BandRows = 8;
    const Rect bounds = area.bounds();
    const std::size_t bands = std::size_t(bounds.height()) / BandRows + 1;
    // Each line's place, band by band from the area's top: the columns its
    // coverage reaches there, empty where it reaches none.
    std::vector<std::pair<int, int>>& reach = scratch_.reach;
    reach.clear();
    std::size_t places = 0;
    const double k = form_.pixelsPerUnit();
    for (const Move& m : moves_) {
        if (!m.line)
            return area;
        for (const LinePlace* place : {&m.was, &m.now}) {
            if (!place->visible)
                continue;
            reach.resize(reach.size() + bands, {INT32_MAX, INT32_MIN});
            std::pair<int, int>* band = reach.data() + places++ * bands;
            const Coverage& c = coverage_.of(figureOf(*place, k, s));
            for (int y = std::max(c.box.top, bounds.top); y < std::min(c.box.bottom, bounds.bottom); ++y) {
                const Coverage::Span& row = c.rows[std::size_t(y - c.box.top)];
                if (row.width == 0)
                    continue;
                auto& [left, right] = band[std::size_t(y - bounds.top) / BandRows];
                left = std::min(left, row.left), right = std::max(right, row.left + row.width);
            }
        }
    }
    const bool oneRect = area.rectCount() == 1;
    Region pixels;
    pixels.reserve(bands, 4 * bands);
    std::vector<std::pair<int, int>>& spans = scratch_.spans;
    std::vector<int>& edges = scratch_.edges;
    // A band of one span joins the one above while the rectangle round
    // both wastes little: fewer, larger pieces are cheaper to paint and to
    // send than the pixels they take in besides.
    Rect joined;
    long covered = 0;
    const auto areaOf = [](const Rect& r) { return long(r.width()) * r.height(); };
    const auto addJoined = [&] {
        const int e[2] = {joined.left, joined.right};
        pixels.addBelow(joined.top, joined.bottom, e, joined.empty() ? 0 : 2);
        joined = {};
        covered = 0;
    };
    for (std::size_t b = 0; b < bands; ++b) {
        const int top = bounds.top + int(b) * BandRows;
        if (top >= bounds.bottom)
            break;
        const int bottom = std::min(top + BandRows, bounds.bottom);
        spans.clear();
        for (std::size_t place = 0; place < places; ++place)
            if (const auto span = reach[place * bands + b]; span.first < span.second)
                spans.push_back(span);
        std::sort(spans.begin(), spans.end());
        edges.clear();
        for (auto [left, right] : spans) {
            if (oneRect)
                left = std::max(left, bounds.left), right = std::min(right, bounds.right);
            if (left >= right)
                continue;
            if (!edges.empty() && left <= edges.back())
                edges.back() = std::max(edges.back(), right);
            else
                edges.push_back(left), edges.push_back(right);
        }
        if (edges.size() == 2) {
            const Rect band{edges[0], top, edges[1], bottom};
            if (joined.empty() ||
                (joined.bottom == top && 2 * areaOf(joined.united(band)) <= 3 * (covered + areaOf(band)))) {
                joined = joined.united(band);
                covered += areaOf(band);
                continue;
            }
        }
        addJoined();
        if (edges.size() == 2) {
            joined = {edges[0], top, edges[1], bottom};
            covered = areaOf(joined);
        } else {
            pixels.addBelow(top, bottom, edges.data(), edges.size());
        }
    }
    addJoined();
    return oneRect ? pixels : pixels.intersected(area);
}

void Scene::changed(const Control& control)
{
    if (ticking_ > 0) {
        if (std::find(changed_.begin(), changed_.end(), &control) == changed_.end())
            changed_.push_back(&control);
        return;
    }
    if (backend::Window* w = form_.window())
        w->invalidate(dirtied(control));
}

void Scene::changedAll()
{
    behindStale_ = Rect{0, 0, form_.clientWidth(), form_.clientHeight()};
    if (backend::Window* w = form_.window())
        w->invalidate(Rect{0, 0, form_.clientWidth(), form_.clientHeight()});
}

void Scene::beginTick()
{
    ++ticking_;
}

void Scene::endTick()
{
    if (--ticking_ > 0 || changed_.empty())
        return;
    const Region area = takeChanged(&moves_);
    if (backend::Window* w = form_.window())
        w->paintNow(area);
    moves_.clear();
}

void Scene::flush()
{
    if (changed_.empty())
        return;
    const Region area = takeChanged();
    if (backend::Window* w = form_.window())
        w->invalidate(area);
}

Region Scene::takeChanged(std::vector<Move>* moves)
{
    Region area;
    for (const Control* c : changed_)
        area += dirtied(*c, moves);
    changed_.clear(); // its room kept for the next tick
    return area;
}

Rect Scene::dirtied(const Control& c, std::vector<Move>* moves)
{
    // Repaint where the control was and where it is now, nothing more.
    RectF& was = painted_[&c];
    const RectF now = c.bounds(form_.pixelsPerUnit());
    const Rect dirty = was.united(now).aligned();
    Move move;
    if (c.kind() == Control::Kind::Line) {
        LinePlace& place = lines_[static_cast<const Line*>(&c)];
        move = {true, place, placeOf(static_cast<const Line&>(c))};
        place = move.now;
    }
    if (moves)
        moves->push_back(move);
    was = now;
    const std::size_t index = indexFromBack(c);
    if (index < behind_)
        behindStale_ += dirty;
    if (!rearmostChanged_ || index < *rearmostChanged_)
        rearmostChanged_ = index;
    return dirty;
}

std::size_t Scene::indexFromBack(const Control& c) const
{
    const auto& controls = form_.controls();
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[controls.size() - 1 - i] == &c)
            return i;
    return controls.size();
}

} // namespace platform
