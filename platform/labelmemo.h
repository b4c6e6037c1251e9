// What a label drew at the last ticks, and over what, pixel by pixel: while
// what lies under it has not changed, a tick copies the label back rather
// than drawing its text again. And for the ticks that found something else
// under it, as the hand passes: what those ticks repainted, over what, and
// what the label made of it, the most recent few. The hand passes the same
// way every minute.
#pragma once

#include "picture.h"
#include "pixels.h"
#include "region.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class LabelMemo {
public:
    // What makes the label look as it does; another look starts afresh.
    struct Look {
        Font font;
        std::string caption;
        std::uint32_t colour = 0, back = 0;
        int backStyle = 0;
        RectF rect; // device pixels
        double scale = 0;
        bool operator==(const Look&) const = default;
    };

    // The label's share of clip on the target (which holds the window's
    // device pixel p at p - origin), over what is already there: copied back
    // where it drew the same before over the same pixels, or drawn by draw.
    void paint(PixelView target, Point origin, const Region& clip, const Look& look, const Rect& area,
               const std::function<void()>& draw);

    static constexpr std::size_t SeenCapacity = 16;

private:
    void recallOrDraw(PixelView target, Point origin, const Region& parts, const std::function<void()>& draw);

    Look look_;
    Rect area_;
    // Pixels not yet seen are transparent, and an opaque window's pixels
    // never are.
    Pixmap under_, over_;
    struct Seen {
        Region parts;
        Pixmap under, over; // of parts' bounds
        std::uint64_t used = 0;
    };
    std::vector<Seen> seen_;
    std::uint64_t uses_ = 0;
};

} // namespace platform
