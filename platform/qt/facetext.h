// One line of text in a face built into the program, shaped with HarfBuzz
// and drawn with FreeType directly.
//
// Qt draws no text until it has read the system's font configuration and
// filled its font database from it: about ten milliseconds and half a
// megabyte at start-up, before the clock could show, for two words in
// faces of its own. A label of one line in a built-in face is drawn this
// way instead, to the pixels Qt draws it to; anything else (line breaks,
// tabs, word wrap, italics, a character the face lacks) is left to Qt,
// and so are menus and buttons, which use the system's fonts. The
// configuration is then read when one of those first needs it.
#pragma once

#include "../faces.h"
#include "../picture.h"
#include "../raster.h"

#include <QColor>
#include <QPainter>

#include <optional>
#include <string_view>
#include <vector>

namespace platform::qt {

struct OpenFace;

// A glyph of a shaped line: where its origin lies from the pen's start, in
// 64ths of a pixel, y down.
struct PlacedGlyph {
    unsigned index;
    long x, y;
};

class FaceLine {
public:
    // Nothing when the text is not one plain line the face can draw alone.
    static std::optional<FaceLine> layOut(const Font& font, std::string_view text);

    // As Qt's font metrics give them: the advance rounded, ascent plus descent.
    int width() const;
    int height() const;

    // How much of each device pixel the glyphs cover, with the line's top
    // left at origin, in device pixels at scale device pixels per pixel.
    Coverage coverage(QPointF origin, qreal scale = 1) const;

    // Drawn through p's transform, which must scale by a whole number or
    // not at all.
    void draw(QPainter& p, QPointF topLeft, QColor colour) const;

private:
    explicit FaceLine(OpenFace* face) : face_(face) {}

    OpenFace* face_; // open for the rest of the run
    int pixelSize_ = 0, stretch_ = 100;
    bool boldInBitmaps_ = false;
    std::vector<PlacedGlyph> glyphs_; // shaped at pixelSize_
    qreal ascent_ = 0;
    int width_ = 0, height_ = 0;
};

} // namespace platform::qt
