#include "labelmemo.h"

#include <algorithm>

namespace platform {

void LabelMemo::paint(PixelView target, Point origin, const Region& clip, const Look& look, const Rect& area,
                      const std::function<void()>& draw)
{
    if (look_ != look || area_ != area) {
        look_ = look;
        area_ = area;
        under_ = Pixmap(area.width(), area.height(), 0);
        over_ = Pixmap(area.width(), area.height(), 0);
        seen_.clear();
        uses_ = 0;
    }
    const Region parts = clip.intersected(area);
    if (SamePixels(target, origin, under_.view(), area.topLeft(), parts)) {
        CopyPixels(over_.view(), area.topLeft(), target, origin, parts);
        return;
    }
    CopyPixels(target, origin, under_.view(), area.topLeft(), parts);
    recallOrDraw(target, origin, parts, draw);
    CopyPixels(target, origin, over_.view(), area.topLeft(), parts);
}

// Copies back what the label made of the same pieces over the same pixels
// at an earlier tick, or draws it and remembers the result in place of the
// least recently used.
void LabelMemo::recallOrDraw(PixelView target, Point origin, const Region& parts, const std::function<void()>& draw)
{
    const Point partsOrigin = parts.bounds().topLeft();
    auto seen = std::find_if(seen_.begin(), seen_.end(), [&](const Seen& s) {
        return s.parts == parts && SamePixels(target, origin, s.under.view(), partsOrigin, parts);
    });
    if (seen != seen_.end()) {
        CopyPixels(seen->over.view(), partsOrigin, target, origin, parts);
        seen->used = ++uses_;
        return;
    }
    if (seen_.size() >= SeenCapacity)
        seen_.erase(
            std::min_element(seen_.begin(), seen_.end(), [](const Seen& a, const Seen& b) { return a.used < b.used; }));
    Seen& fresh = seen_.emplace_back();
    fresh.parts = parts;
    const Rect bounds = parts.bounds();
    fresh.under = Pixmap(bounds.width(), bounds.height());
    fresh.over = Pixmap(bounds.width(), bounds.height());
    fresh.used = ++uses_;
    CopyPixels(target, origin, fresh.under.view(), partsOrigin, parts);
    draw();
    CopyPixels(target, origin, fresh.over.view(), partsOrigin, parts);
}

} // namespace platform
