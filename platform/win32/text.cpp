// Text in the program's faces, drawn by GDI. The faces built into the
// program are registered for this process alone, so the clock's labels look
// the same on every Windows; a face the system has of its own (Tahoma,
// Comic Sans MS) is taken where it is there, but never for the clock's
// brand, whose stand-in is what the dial was laid out for.
#include "win32.h"

#include "../assets.h"
#include "../faces.h"
#include "../raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

namespace platform::win32 {

namespace {

constexpr const char* BuiltInFiles[] = {"DejaVuSansCondensed-Bold.ttf", "tahoma.ttf", "tahomabd.ttf",
                                        "ComicNeue-Regular.otf"};

bool systemHas(const std::wstring& family)
{
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(lf.lfFaceName, family.c_str(), LF_FACESIZE - 1);
    bool found = false;
    HDC dc = GetDC(nullptr);
    // Faces registered for the process alone are not listed: only the
    // system's own are found.
    EnumFontFamiliesExW(
        dc, &lf,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM p) -> int {
            *reinterpret_cast<bool*>(p) = true;
            return 0;
        },
        LPARAM(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

// A face's own width, as the OS/2 table of its file says: the stretch the
// built-in face is asked for is over the normal width, as Qt takes it.
int ownStretch(std::string_view file)
{
    static constexpr int byWidthClass[] = {100, 50, 62, 75, 87, 100, 112, 125, 150, 200};
    const auto bytes = FindAsset(file);
    auto u16 = [&](std::size_t at) { return at + 2 <= bytes.size() ? (bytes[at] << 8 | bytes[at + 1]) : 0; };
    auto u32 = [&](std::size_t at) { return std::size_t(u16(at)) << 16 | std::size_t(u16(at + 2)); };
    for (int i = 0, tables = u16(4); i < tables; ++i) {
        const std::size_t entry = 12 + std::size_t(i) * 16;
        if (entry + 16 <= bytes.size() && std::memcmp(bytes.data() + entry, "OS/2", 4) == 0) {
            const int widthClass = u16(u32(entry + 8) + 6);
            return widthClass >= 1 && widthClass <= 9 ? byWidthClass[widthClass] : 100;
        }
    }
    return 100;
}

struct Face {
    std::wstring family;
    int weight;
    int widthPercent; // of the face's own width
};

Face chooseFace(const Font& font)
{
    const BuiltInFace built = BuiltInFaceFor(font);
    const std::wstring asked = widen(font.Name);
    if (font.Name != "Haettenschweiler" && !asked.empty() && systemHas(asked))
        return {asked, built.weight, 100};
    const int own = ownStretch(built.file);
    return {widen(built.family), built.weight, (built.stretch * 100 + own / 2) / own};
}

// Chosen once a font: the system's faces are looked through, and the
// built-in face's file read, only the first time.
const Face& faceFor(const Font& font)
{
    static std::map<std::tuple<std::string, int, bool>, Face> chosen;
    const auto key = std::make_tuple(font.Name, int(font.Weight), font.Bold);
    auto it = chosen.find(key);
    if (it == chosen.end())
        it = chosen.emplace(key, chooseFace(font)).first;
    return it->second;
}

HFONT create(const Face& face, const Font& font, double scale, int width)
{
    LOGFONTW lf{};
    lf.lfHeight = -LONG(std::lround(PixelSizeOf(font) * scale)); // the em, as Qt sizes a font in pixels
    lf.lfWidth = width;
    lf.lfWeight = face.weight;
    lf.lfItalic = font.Italic ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = ANTIALIASED_QUALITY;
    wcsncpy(lf.lfFaceName, face.family.c_str(), LF_FACESIZE - 1);
    return CreateFontIndirectW(&lf);
}

// A DC of its own for measuring and drawing text.
HDC textDC()
{
    static HDC dc = CreateCompatibleDC(nullptr);
    return dc;
}

// A face's designed advances and kerning, read at its em size, in its own
// units: a line is laid out from them as Qt lays it out, each glyph
// advancing by its designed width at the size drawn, not by the whole
// pixels a hinted glyph takes.
struct Design {
    double unitsPerEm = 2048;
    std::map<std::pair<wchar_t, wchar_t>, int> kerning;
    std::map<wchar_t, double> advances;
    HFONT em = nullptr;
};

Design& designOf(const Face& face, const Font& font)
{
    static std::map<std::tuple<std::wstring, int, bool>, Design> designs;
    auto [it, fresh] = designs.emplace(std::make_tuple(face.family, face.weight, font.Italic), Design{});
    Design& d = it->second;
    if (!fresh)
        return d;
    HDC dc = textDC();
    Font probe = font;
    HFONT sized = create(face, probe, 1, 0);
    HGDIOBJ old = SelectObject(dc, sized);
    OUTLINETEXTMETRICW otm{};
    otm.otmSize = sizeof otm;
    if (GetOutlineTextMetricsW(dc, sizeof otm, &otm) && otm.otmEMSquare)
        d.unitsPerEm = otm.otmEMSquare;
    SelectObject(dc, old);
    DeleteObject(sized);
    LOGFONTW lf{};
    lf.lfHeight = -LONG(d.unitsPerEm);
    lf.lfWeight = face.weight;
    lf.lfItalic = font.Italic ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(lf.lfFaceName, face.family.c_str(), LF_FACESIZE - 1);
    d.em = CreateFontIndirectW(&lf);
    old = SelectObject(dc, d.em);
    if (const DWORD n = GetKerningPairsW(dc, 0, nullptr)) {
        std::vector<KERNINGPAIR> pairs(n);
        GetKerningPairsW(dc, n, pairs.data());
        for (const KERNINGPAIR& k : pairs)
            d.kerning[{k.wFirst, k.wSecond}] = k.iKernAmount;
    }
    SelectObject(dc, old);
    return d;
}

double advanceOf(Design& d, wchar_t c)
{
    auto [it, fresh] = d.advances.emplace(c, 0.0);
    if (fresh) {
        HDC dc = textDC();
        HGDIOBJ old = SelectObject(dc, d.em);
        ABCFLOAT abc{};
        if (GetCharABCWidthsFloatW(dc, c, c, &abc))
            it->second = abc.abcfA + abc.abcfB + abc.abcfC;
        SelectObject(dc, old);
    }
    return it->second;
}

// Where each character of a line starts, from x (a fraction of a pixel at
// most), and where the line ends, in device pixels at scale.
std::vector<double> placesOf(const Font& font, const std::wstring& text, double x, double scale)
{
    const Face& face = faceFor(font);
    Design& d = designOf(face, font);
    const double perUnit = PixelSizeOf(font) * scale / d.unitsPerEm * face.widthPercent / 100.0;
    std::vector<double> places;
    for (std::size_t i = 0; i < text.size(); ++i) {
        places.push_back(x);
        double units = advanceOf(d, text[i]);
        if (i + 1 < text.size())
            if (auto k = d.kerning.find({text[i], text[i + 1]}); k != d.kerning.end())
                units += k->second;
        x += units * perUnit;
    }
    places.push_back(x);
    return places;
}

} // namespace

std::wstring widen(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(const wchar_t* utf16)
{
    if (!utf16)
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return {};
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16, -1, out.data(), n, nullptr, nullptr);
    out.pop_back(); // the NUL
    return out;
}

void registerFaces()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const char* file : BuiltInFiles) {
        const auto bytes = FindAsset(file);
        DWORD count = 0;
        if (!bytes.empty())
            AddFontMemResourceEx(const_cast<std::uint8_t*>(bytes.data()), DWORD(bytes.size()), nullptr, &count);
    }
}

HFONT fontFor(const Font& font, double scale)
{
    using Key = std::tuple<std::string, float, int, bool, bool, double>;
    static std::map<Key, HFONT> fonts;
    const Key key{font.Name, font.Size, font.Weight, font.Bold, font.Italic, scale};
    auto [it, fresh] = fonts.emplace(key, nullptr);
    if (!fresh)
        return it->second;
    const Face& face = faceFor(font);
    HFONT f = create(face, font, scale, 0);
    if (face.widthPercent != 100 && f) {
        // Narrowed as Qt narrows it: the average width asked for, scaled.
        HDC dc = textDC();
        HGDIOBJ old = SelectObject(dc, f);
        TEXTMETRICW tm;
        GetTextMetricsW(dc, &tm);
        SelectObject(dc, old);
        DeleteObject(f);
        f = create(face, font, scale, int(std::lround(tm.tmAveCharWidth * face.widthPercent / 100.0)));
    }
    it->second = f;
    return f;
}

} // namespace platform::win32

namespace platform::backend {

TextSize measureText(const Font& font, const std::string& text)
{
    HDC dc = win32::textDC();
    HGDIOBJ old = SelectObject(dc, win32::fontFor(font, 1));
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    // As Qt's font metrics give them: the advance rounded, ascent plus descent.
    const std::vector<double> places = win32::placesOf(font, win32::widen(text), 0, 1);
    return {int(std::lround(places.back())), int(tm.tmHeight)};
}

Coverage textCoverage(const Font& font, const std::string& text, double x, double y, double scale, double wrapWidth)
{
    // Drawn in white on black at the device pixels it lands on: what it
    // leaves in the green is its coverage.
    HDC dc = win32::textDC();
    HGDIOBJ oldFont = SelectObject(dc, win32::fontFor(font, scale));
    const std::wstring wide = win32::widen(text);
    const UINT flags = DT_LEFT | DT_TOP | DT_NOPREFIX | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
    RECT laidOut{0, 0, wrapWidth > 0 ? LONG(std::lround(wrapWidth * scale)) : 0, 0};
    DrawTextW(dc, wide.c_str(), int(wide.size()), &laidOut, flags | DT_CALCRECT);
    // Room for a line laid out by its designed advances, too, and for what
    // a glyph draws past its advance.
    const int width = std::max<int>(laidOut.right, int(std::ceil(PixelSizeOf(font) * scale * (wide.size() + 1)))) + 4;
    const int height = laidOut.bottom + 4;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP image = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!image) {
        SelectObject(dc, oldFont);
        return {};
    }
    HGDIOBJ oldImage = SelectObject(dc, image);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    if (wrapWidth > 0 || wide.find_first_of(L"\r\n\t") != std::wstring::npos) {
        RECT into{0, 0, laidOut.right, laidOut.bottom};
        DrawTextW(dc, wide.c_str(), int(wide.size()), &into, flags);
    } else {
        // Each character on the whole pixel nearest where its designed
        // advances put it.
        const std::vector<double> places = win32::placesOf(font, wide, x - std::floor(x), scale);
        std::vector<INT> steps(wide.size());
        for (std::size_t i = 0; i < wide.size(); ++i)
            steps[i] = INT(std::lround(places[i + 1]) - std::lround(places[i]));
        ExtTextOutW(dc, int(std::lround(places.front())), 0, 0, nullptr, wide.c_str(), UINT(wide.size()), steps.data());
    }
    GdiFlush();
    std::vector<std::uint8_t> grid(std::size_t(width) * height);
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    for (std::size_t i = 0; i < grid.size(); ++i)
        grid[i] = static_cast<std::uint8_t>(pixels[i] >> 8 & 0xFF);
    SelectObject(dc, oldImage);
    SelectObject(dc, oldFont);
    DeleteObject(image);
    const int left = int(std::floor(x)), top = int(std::floor(y));
    return Coverage::FromGrid({left, top, left + width, top + height}, std::move(grid));
}

} // namespace platform::backend
