// What a form's window shows, drawn into pixels a backend hands over: the
// background and the controls, back to front, at the screen's density, and
// only where something changed.
//
// A tick changes a few controls a little; what they covered and cover now
// is painted again, over a kept image of what lies behind the rearmost of
// them (the picture, a label and the hands that move once a minute), and
// labels the second hand passes come back from what they drew before. Of a
// line that moved, only the pixels it covered and covers are painted: at a
// high density a hand's box is mostly face that did not change.
#pragma once

#include "labelmemo.h"
#include "pixels.h"
#include "raster.h"
#include "region.h"
#include "seam/runtime.h" // Surface

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class Control;
class FormCore;
class Label;
class Line;

class Scene {
public:
    explicit Scene(FormCore& form);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Draws the area (device pixels of the window) into the surface. At a
    // tick, labels may come back from what they drew over the same pixels,
    // and only what the tick changed may be drawn. Returns what was drawn:
    // the rest of the area is as it was.
    Region paint(const Surface& surface, const Region& area, bool tick = false);

    // A control changed: what it covered and covers now is painted again,
    // at once, or at the end of the tick in progress.
    void changed(const Control& control);
    // The background changed: everything is painted again.
    void changedAll();
    void beginTick();
    void endTick();
    // What the tick in progress changed so far, to be painted later: the
    // tick waits in an event loop of its own.
    void flush();

private:
    class Painter;
    // Where a line lies: enough to make its figure at any density.
    struct LinePlace {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        int width = 0;
        bool visible = false;
    };
    // A control the tick in progress changed, and for a line where it was
    // and is.
    struct Move {
        bool line = false;
        LinePlace was, now;
    };
    static LinePlace placeOf(const Line& line);
    static Figure figureOf(const LinePlace& line, double k, double s);

    // What the changed controls dirtied, and how each moved; they are forgotten.
    Region takeChanged(std::vector<Move>* moves = nullptr);
    Rect dirtied(const Control& control, std::vector<Move>* moves = nullptr); // where it was and is, in pixels
    std::size_t indexFromBack(const Control& control) const;
    // The device pixels of area the tick's moves change at density s.
    Region movedPixels(double s, const Region& area);

    FormCore& form_;
    std::map<const Control*, RectF> painted_; // where each control was last drawn, in pixels
    std::map<const Line*, LinePlace> lines_; // and each line's place then
    std::vector<Move> moves_; // of the tick being painted
    struct {
        std::vector<std::pair<int, int>> reach;
        std::vector<std::pair<int, int>> spans;
        std::vector<int> edges;
    } scratch_; // room movedPixels keeps from tick to tick
    double paintedScale_ = 0; // the density of the last paint
    std::optional<std::size_t> rearmostChanged_; // since the last paint, counted from the back
    std::optional<std::size_t> lastRearmost_; // at the paint before
    int ticking_ = 0;
    std::vector<const Control*> changed_;
    // The background and the controls behind_ from the back, as drawn at
    // behindScale_, and where that image no longer shows them (pixels).
    Pixmap behindImage_;
    double behindScale_ = 0;
    std::size_t behind_ = 0;
    Region behindStale_;
    CoverageCache coverage_;
    // Each label's text as drawn last, for where and how it was drawn.
    struct LabelText {
        Font font;
        std::string caption;
        double x = 0, y = 0, scale = 0, wrap = 0;
        Coverage coverage;
    };
    std::map<const Label*, LabelText> texts_;
    std::map<const Label*, LabelMemo> memos_;
};

} // namespace platform
