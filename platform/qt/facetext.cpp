#include "facetext.h"

#include "../assets.h"

#include <QString>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace platform::qt {

// A face opened in FreeType straight from the program's own bytes, with
// HarfBuzz, which Qt shapes its text with too, over it.
struct OpenFace {
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
};

namespace {

struct Library {
    FT_Library ft = nullptr;
    std::map<std::string_view, OpenFace> faces;

    Library() { FT_Init_FreeType(&ft); }
    ~Library()
    {
        for (auto& [file, face] : faces) {
            if (face.hb)
                hb_font_destroy(face.hb);
            if (face.ft)
                FT_Done_Face(face.ft);
        }
        FT_Done_FreeType(ft);
    }
    OpenFace* open(std::string_view file)
    {
        auto it = faces.find(file);
        if (it == faces.end()) {
            OpenFace face;
            const auto bytes = FindAsset(file);
            if (ft && !bytes.empty() &&
                FT_New_Memory_Face(ft, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face.ft) == 0) {
                face.hb = hb_ft_font_create_referenced(face.ft);
                hb_ft_font_set_load_flags(face.hb, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
            }
            it = faces.emplace(file, face).first;
        }
        return it->second.hb ? &it->second : nullptr;
    }
};

Library& library()
{
    static Library lib;
    return lib;
}

// Qt sizes a face in 64ths of a pixel, narrowed by the stretch it is asked
// for over the face's own width.
struct CharSize {
    FT_F26Dot6 x, y;
};

CharSize setSize(FT_Face face, qreal pixelSize, int stretch)
{
    const FT_F26Dot6 height = std::lround(pixelSize * 64);
    const CharSize size{height * stretch / 100, height};
    FT_Set_Char_Size(face, size.x, size.y, 0, 0);
    return size;
}

// A face's own width, as the stretch Qt gives it.
int ownStretch(FT_Face face)
{
    static constexpr int byWidthClass[] = {100, 50, 62, 75, 87, 100, 112, 125, 150, 200};
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    return os2 && os2->usWidthClass >= 1 && os2->usWidthClass <= 9 ? byWidthClass[os2->usWidthClass] : 100;
}

int stretchOver(FT_Face face, int stretch)
{
    const int own = ownStretch(face);
    return (stretch * 100 + own / 2) / own;
}

struct Shaped {
    std::vector<PlacedGlyph> glyphs;
    FT_Pos advance = 0;
    bool complete = true; // every character has a glyph in the face
};

Shaped shape(const OpenFace& face, std::string_view text)
{
    hb_ft_font_changed(face.hb);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(face.hb, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    Shaped shaped;
    for (unsigned i = 0; i < count; ++i) {
        const hb_codepoint_t glyph = info[i].codepoint;
        if (glyph == 0)
            shaped.complete = false;
        shaped.glyphs.push_back({glyph, shaped.advance + pos[i].x_offset, -pos[i].y_offset});
        // HarfBuzz's kerning on the advance Qt takes: the designed one, cut
        // down to a 64th rather than rounded.
        const hb_position_t kerning = pos[i].x_advance - hb_font_get_glyph_h_advance(face.hb, glyph);
        FT_Pos designed = 0;
        if (FT_Load_Glyph(face.ft, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0)
            designed = face.ft->glyph->linearHoriAdvance >> 10; // 16.16 to 26.6
        shaped.advance += designed + kerning;
    }
    hb_buffer_destroy(buffer);
    return shaped;
}

// Qt's line height: a face with bitmaps at this size takes its ascent and
// descent from those bitmaps; other faces from their OS/2 table, the
// typographic values where the face asks for them, else the Windows ones.
struct Height {
    qreal ascent = 0, descent = 0;
};

Height heightOf(FT_Face face, qreal pixelSize, CharSize size)
{
    Height h{face->size->metrics.ascender / 64.0, -face->size->metrics.descender / 64.0};
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        if (face->available_sizes[i].x_ppem != size.x || face->available_sizes[i].y_ppem != size.y)
            continue;
        face->face_flags &= ~FT_FACE_FLAG_SCALABLE; // so that the bitmaps' own metrics are read
        if (FT_Select_Size(face, i) == 0 && face->size->metrics.ascender + face->size->metrics.descender > 0)
            h = {face->size->metrics.ascender / 64.0, -face->size->metrics.descender / 64.0};
        face->face_flags |= FT_FACE_FLAG_SCALABLE;
        FT_Set_Char_Size(face, size.x, size.y, 0, 0);
        return h;
    }
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (!os2 || os2->version == 0xFFFF)
        return h;
    const qreal perUnit = pixelSize / face->units_per_EM;
    constexpr FT_UShort UseTypoMetrics = 1 << 7;
    if ((os2->fsSelection & UseTypoMetrics) && (os2->sTypoAscender || os2->sTypoDescender))
        return {os2->sTypoAscender * perUnit, -os2->sTypoDescender * perUnit};
    if (os2->usWinAscent || os2->usWinDescent)
        return {os2->usWinAscent * perUnit, os2->usWinDescent * perUnit};
    return h;
}

// Qt places a glyph on a quarter of a pixel across, just past it, and on
// whole pixels down.
FT_Pos quarterPixel(qreal fraction)
{
    return std::lround(std::floor(fraction * 4) * 16) + 1;
}

struct GlyphImage {
    QPoint at; // top left, in device pixels
    QImage coverage; // 8-bit
};

// Whether the face has bitmaps made for this size, which FreeType then
// loads in place of the outlines.
bool hasBitmapsFor(FT_Face face, qreal pixelSize)
{
    const FT_Pos size = std::lround(pixelSize * 64);
    if (size % 64 != 0 || std::abs(pixelSize * 64 - size) > 1e-6)
        return false;
    for (int i = 0; i < face->num_fixed_sizes; ++i)
        if (face->available_sizes[i].x_ppem == size && face->available_sizes[i].y_ppem == size)
            return true;
    return false;
}

// A glyph's bitmap at the size set, as coverage: 0 or 255, as Windows draws
// a face's bitmaps. Nothing where the face has no bitmap for the glyph.
std::optional<QImage> bitmapOf(FT_Face face, unsigned index)
{
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 || face->glyph->format != FT_GLYPH_FORMAT_BITMAP)
        return std::nullopt;
    const FT_Bitmap& b = face->glyph->bitmap;
    if (b.pixel_mode != FT_PIXEL_MODE_MONO || b.width == 0 || b.rows == 0)
        return std::nullopt;
    QImage out(int(b.width), int(b.rows), QImage::Format_Alpha8);
    for (unsigned row = 0; row < b.rows; ++row) {
        const unsigned char* bits = b.buffer + row * b.pitch;
        uchar* to = out.scanLine(int(row));
        for (unsigned col = 0; col < b.width; ++col)
            to[col] = (bits[col / 8] & (0x80 >> (col % 8))) ? 255 : 0;
    }
    return out;
}

// What the bitmaps of a face bold only in its bitmaps add to the regular
// outlines' stems, in ems: as much again.
constexpr double BitmapBoldStem = 0.09;

} // namespace

std::optional<FaceLine> FaceLine::layOut(const Font& font, std::string_view text)
{
    const BuiltInFace choice = BuiltInFaceFor(font);
    const bool boldFace = std::string_view(choice.style) == "Bold";
    if (font.Italic || (choice.weight >= 600 && !boldFace)) // Qt would slant or embolden it
        return std::nullopt;
    if (text.find_first_of("\n\r\t") != std::string_view::npos)
        return std::nullopt;
    OpenFace* face = library().open(choice.file);
    if (!face)
        return std::nullopt;

    // Laid out once, at the size the form asks for; drawn through the scale
    // of the screen, as Qt does on one of more than one device pixel per pixel.
    FaceLine line(face);
    line.boldInBitmaps_ = choice.boldInBitmaps;
    line.pixelSize_ = PixelSizeOf(font);
    line.stretch_ = stretchOver(face->ft, choice.stretch);
    const CharSize size = setSize(face->ft, line.pixelSize_, line.stretch_);
    Shaped shaped = shape(*face, text);
    if (!shaped.complete)
        return std::nullopt; // Qt would take those from another face
    const Height h = heightOf(face->ft, line.pixelSize_, size);
    line.glyphs_ = std::move(shaped.glyphs);
    line.ascent_ = h.ascent;
    line.width_ = static_cast<int>(std::lround(shaped.advance / 64.0));
    line.height_ = static_cast<int>(std::lround(h.ascent) + std::lround(h.descent));
    return line;
}

int FaceLine::width() const
{
    return width_;
}

int FaceLine::height() const
{
    return height_;
}

Coverage FaceLine::coverage(QPointF origin, qreal scale) const
{
    const qreal baseline = origin.y() + ascent_ * scale;
    setSize(face_->ft, pixelSize_ * scale, stretch_);

    // A face bold only in its bitmaps is drawn from them where it has them
    // for the size, each glyph on the whole pixel nearest its place, as
    // Windows draws them; elsewhere from its outlines, made as heavy.
    const qreal devicePixelSize = pixelSize_ * scale;
    const bool fromBitmaps = boldInBitmaps_ && hasBitmapsFor(face_->ft, devicePixelSize);
    const FT_Pos bolder = std::lround(devicePixelSize * 64 * BitmapBoldStem);

    std::vector<GlyphImage> glyphs;
    QRect box;
    for (const PlacedGlyph& glyph : glyphs_) {
        const qreal x = origin.x() + glyph.x * scale / 64.0;
        const int y = static_cast<int>(std::lround(baseline + glyph.y * scale / 64.0));
        if (fromBitmaps) {
            if (std::optional<QImage> bitmap = bitmapOf(face_->ft, glyph.index)) {
                FT_GlyphSlot slot = face_->ft->glyph;
                GlyphImage g{QPoint(int(std::lround(x)) + slot->bitmap_left, y - slot->bitmap_top), *bitmap};
                box |= QRect(g.at, g.coverage.size());
                glyphs.push_back(std::move(g));
                continue;
            }
        }
        const qreal whole = std::floor(x);
        if (FT_Load_Glyph(face_->ft, glyph.index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            continue;
        FT_GlyphSlot slot = face_->ft->glyph;
        if (boldInBitmaps_)
            FT_Outline_EmboldenXY(&slot->outline, bolder, bolder);
        FT_Outline_Translate(&slot->outline, quarterPixel(x - whole), 0);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0 || slot->bitmap.width == 0 || slot->bitmap.rows == 0)
            continue;
        const FT_Bitmap& b = slot->bitmap;
        GlyphImage g{QPoint(int(whole) + slot->bitmap_left, y - slot->bitmap_top),
                     QImage(int(b.width), int(b.rows), QImage::Format_Alpha8)};
        for (unsigned row = 0; row < b.rows; ++row)
            std::copy_n(b.buffer + row * b.pitch, b.width, g.coverage.scanLine(int(row)));
        box |= QRect(g.at, g.coverage.size());
        glyphs.push_back(std::move(g));
    }

    // Each glyph blended over the last, as Qt paints them one by one: in one
    // colour, that is the colour at the coverage they make together.
    if (box.isEmpty())
        return {};
    const std::size_t width = std::size_t(box.width());
    std::vector<std::uint8_t> grid(width * std::size_t(box.height()), 0);
    for (const GlyphImage& g : glyphs)
        for (int y = 0; y < g.coverage.height(); ++y) {
            const uchar* from = g.coverage.constScanLine(y);
            std::uint8_t* to =
                &grid[std::size_t(g.at.y() - box.top() + y) * width + std::size_t(g.at.x() - box.left())];
            for (int x = 0; x < g.coverage.width(); ++x)
                to[x] = static_cast<std::uint8_t>(to[x] + from[x] - (to[x] * from[x] + 127) / 255);
        }
    return Coverage::FromGrid({box.left(), box.top(), box.right() + 1, box.bottom() + 1}, std::move(grid));
}

void FaceLine::draw(QPainter& p, QPointF topLeft, QColor colour) const
{
    const QTransform t = p.deviceTransform();
    const Coverage c = coverage(t.map(topLeft), t.m11());
    if (c.box.empty())
        return;
    QImage image(c.box.width(), c.box.height(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < c.box.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < c.box.width(); ++x)
            out[x] =
                qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), c.at(c.box.left + x, c.box.top + y)));
    }
    image.setDevicePixelRatio(t.m11());
    p.drawImage(t.inverted().map(QPointF(c.box.left, c.box.top)), image);
}

} // namespace platform::qt
