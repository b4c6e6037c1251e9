// Checks the committed picture files byte by byte, with a GIF reader of its
// own, so that what is tested is what the program embeds.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readAsset(const std::string& name)
{
    std::ifstream f(std::string(ASSETS_DIR) + "/" + name, std::ios::binary);
    if (!f)
        throw std::runtime_error("cannot open " + name);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

unsigned le16(const Bytes& b, std::size_t at)
{
    return unsigned(b.at(at)) | (unsigned(b.at(at + 1)) << 8);
}

std::uint32_t le32(const Bytes& b, std::size_t at)
{
    return le16(b, at) | (std::uint32_t(le16(b, at + 2)) << 16);
}

struct Rgb {
    int r, g, b;
};

struct Gif {
    std::string signature;
    int width = 0, height = 0;
    std::vector<Rgb> palette;
    bool hasControl = false;
    bool transparentFlag = false;
    int transparentIndex = -1;
    int imageCount = 0;
    bool interlaced = false;
    std::vector<std::uint8_t> pixels; // of the first image
    int at(int x, int y) const { return pixels.at(std::size_t(y) * width + x); }
};

// Variable-width LZW as used by GIF, least significant bit first.
std::vector<std::uint8_t> lzwDecode(const Bytes& data, int minCodeSize, std::size_t expected)
{
    const int clear = 1 << minCodeSize, end = clear + 1;
    std::vector<std::vector<std::uint8_t>> table;
    auto reset = [&] {
        table.assign(std::size_t(end + 1), {});
        for (int i = 0; i < clear; ++i)
            table[i] = {std::uint8_t(i)};
    };
    reset();
    int width = minCodeSize + 1;
    std::size_t bitPos = 0;
    std::vector<std::uint8_t> out;
    int previous = -1;
    while (true) {
        if (bitPos + width > data.size() * 8)
            throw std::runtime_error("LZW data ends without an end code");
        int code = 0;
        for (int i = 0; i < width; ++i, ++bitPos)
            code |= ((data[bitPos / 8] >> (bitPos % 8)) & 1) << i;
        if (code == clear) {
            reset();
            width = minCodeSize + 1;
            previous = -1;
            continue;
        }
        if (code == end)
            break;
        std::vector<std::uint8_t> entry;
        if (code < int(table.size()) && (code < clear || !table[code].empty())) {
            entry = table[code];
        } else if (code == int(table.size()) && previous >= 0) {
            entry = table[previous];
            entry.push_back(table[previous][0]);
        } else {
            throw std::runtime_error("bad LZW code");
        }
        out.insert(out.end(), entry.begin(), entry.end());
        if (previous >= 0 && table.size() < 4096) {
            std::vector<std::uint8_t> added = table[previous];
            added.push_back(entry[0]);
            table.push_back(std::move(added));
            if (table.size() == (std::size_t(1) << width) && width < 12)
                ++width;
        }
        previous = code;
    }
    if (out.size() != expected)
        throw std::runtime_error("LZW data gives the wrong number of pixels");
    return out;
}

Gif decodeGif(const Bytes& b)
{
    Gif gif;
    gif.signature.assign(b.begin(), b.begin() + 6);
    gif.width = int(le16(b, 6));
    gif.height = int(le16(b, 8));
    const std::uint8_t flags = b.at(10);
    std::size_t pos = 13;
    if (flags & 0x80) {
        const int entries = 1 << ((flags & 7) + 1);
        for (int i = 0; i < entries; ++i, pos += 3)
            gif.palette.push_back({b.at(pos), b.at(pos + 1), b.at(pos + 2)});
    }
    auto skipSubBlocks = [&] {
        while (b.at(pos) != 0)
            pos += b.at(pos) + 1;
        ++pos;
    };
    while (true) {
        const std::uint8_t kind = b.at(pos++);
        if (kind == 0x3B)
            break;
        if (kind == 0x21) {
            const std::uint8_t label = b.at(pos++);
            if (label == 0xF9 && b.at(pos) == 4) {
                gif.hasControl = true;
                gif.transparentFlag = b.at(pos + 1) & 1;
                gif.transparentIndex = b.at(pos + 4);
            }
            skipSubBlocks();
        } else if (kind == 0x2C) {
            const int w = int(le16(b, pos + 4)), h = int(le16(b, pos + 6));
            const std::uint8_t imageFlags = b.at(pos + 8);
            pos += 9;
            if (imageFlags & 0x80)
                pos += 3 * (std::size_t(1) << ((imageFlags & 7) + 1));
            const int minCodeSize = b.at(pos++);
            Bytes data;
            while (b.at(pos) != 0) {
                const std::size_t n = b.at(pos);
                data.insert(data.end(), b.begin() + pos + 1, b.begin() + pos + 1 + n);
                pos += n + 1;
            }
            ++pos;
            if (gif.imageCount++ == 0) {
                gif.interlaced = imageFlags & 0x40;
                gif.pixels = lzwDecode(data, minCodeSize, std::size_t(w) * h);
            }
        } else {
            throw std::runtime_error("unknown GIF block");
        }
    }
    return gif;
}

// Pixels of colour `index` reachable from the picture's edge through
// 4-connected pixels of that colour.
std::size_t reachableFromEdge(const Gif& gif, int index)
{
    std::vector<bool> seen(gif.pixels.size(), false);
    std::vector<std::pair<int, int>> stack;
    auto push = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= gif.width || y >= gif.height)
            return;
        const std::size_t i = std::size_t(y) * gif.width + x;
        if (seen[i] || gif.pixels[i] != index)
            return;
        seen[i] = true;
        stack.emplace_back(x, y);
    };
    for (int x = 0; x < gif.width; ++x) {
        push(x, 0);
        push(x, gif.height - 1);
    }
    for (int y = 0; y < gif.height; ++y) {
        push(0, y);
        push(gif.width - 1, y);
    }
    std::size_t count = 0;
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        ++count;
        push(x + 1, y);
        push(x - 1, y);
        push(x, y + 1);
        push(x, y - 1);
    }
    return count;
}

class DialGif : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gif = new Gif(decodeGif(readAsset("dial.gif"))); }
    static void TearDownTestSuite() { delete gif; }
    static Gif* gif;
};
Gif* DialGif::gif = nullptr;

constexpr int kOutside = 25;

TEST_F(DialGif, HeaderPaletteAndTransparency)
{
    EXPECT_EQ(gif->signature, "GIF89a");
    EXPECT_EQ(gif->width, 140);
    EXPECT_EQ(gif->height, 140);
    ASSERT_EQ(gif->palette.size(), 256u);
    EXPECT_EQ(gif->palette[kOutside].r, 255);
    EXPECT_EQ(gif->palette[kOutside].g, 0);
    EXPECT_EQ(gif->palette[kOutside].b, 255);
    EXPECT_TRUE(gif->hasControl);
    EXPECT_TRUE(gif->transparentFlag);
    EXPECT_EQ(gif->transparentIndex, kOutside);
    EXPECT_EQ(gif->imageCount, 1);
    EXPECT_FALSE(gif->interlaced);
    EXPECT_EQ(std::set<int>(gif->pixels.begin(), gif->pixels.end()).size(), 31u);
}

TEST_F(DialGif, OutsideIsOneRegionTouchingTheEdge)
{
    EXPECT_EQ(gif->at(0, 0), kOutside);
    std::size_t outside = 0;
    for (std::uint8_t p : gif->pixels)
        outside += p == kOutside;
    EXPECT_EQ(outside, 6131u);
    // Every outside pixel is reached from the edge: no holes in the disc.
    EXPECT_EQ(reachableFromEdge(*gif, kOutside), outside);
}

// The window's shape is cut from these runs, so they are pinned exactly.
TEST_F(DialGif, EachRowIsOneRunOfTheDisc)
{
    struct Run {
        int begin = -1, end = -1, count = 0; // [begin, end), number of runs
    };
    std::vector<Run> runs(140);
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 140; ++x) {
            const bool inside = gif->at(x, y) != kOutside;
            const bool before = x > 0 && gif->at(x - 1, y) != kOutside;
            if (inside && !before) {
                ++runs[y].count;
                runs[y].begin = x;
            }
            if (inside)
                runs[y].end = x + 1;
        }
    for (int y = 0; y < 140; ++y) {
        SCOPED_TRACE("row " + std::to_string(y));
        if (y < 5 || y > 135) {
            EXPECT_EQ(runs[y].count, 0);
            continue;
        }
        EXPECT_EQ(runs[y].count, 1);
        if (y == 5 || y == 135) {
            EXPECT_EQ(runs[y].begin, 61);
            EXPECT_EQ(runs[y].end, 78);
        }
        if (y >= 62 && y <= 78) {
            EXPECT_EQ(runs[y].begin, 4);
            EXPECT_EQ(runs[y].end, 135);
        }
        EXPECT_GE(runs[y].begin, 4);
        EXPECT_LE(runs[y].end, 135);
    }
}

TEST_F(DialGif, FaceIsGreyAndRingIsBlue)
{
    for (auto [x, y] : {std::pair{69, 70}, {60, 60}, {85, 95}, {69, 40}}) {
        const Rgb c = gif->palette[gif->at(x, y)];
        EXPECT_EQ(c.r, 239) << x << "," << y;
        EXPECT_EQ(c.g, 239) << x << "," << y;
        EXPECT_EQ(c.b, 239) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{69, 10}, {128, 70}, {69, 130}}) {
        const Rgb c = gif->palette[gif->at(x, y)];
        EXPECT_GT(c.b, c.r + 80) << x << "," << y;
        EXPECT_GT(c.b, c.g + 80) << x << "," << y;
    }
    // The outermost pixel of a row is the black outline.
    const Rgb edge = gif->palette[gif->at(4, 70)];
    EXPECT_EQ(edge.r + edge.g + edge.b, 0);
}

TEST(AboutClockGif, SizePaletteAndWhiteTransparency)
{
    const Gif gif = decodeGif(readAsset("about-clock.gif"));
    EXPECT_EQ(gif.signature, "GIF89a");
    EXPECT_EQ(gif.width, 145);
    EXPECT_EQ(gif.height, 141);
    ASSERT_EQ(gif.palette.size(), 256u);
    EXPECT_EQ(gif.palette[31].r, 255);
    EXPECT_EQ(gif.palette[31].g, 255);
    EXPECT_EQ(gif.palette[31].b, 255);
    EXPECT_TRUE(gif.transparentFlag);
    EXPECT_EQ(gif.transparentIndex, 31);
    EXPECT_EQ(gif.imageCount, 1);
    EXPECT_EQ(gif.at(0, 0), 31);
    EXPECT_EQ(gif.at(144, 140), 31);
    EXPECT_NE(gif.at(72, 70), 31);
}

TEST(DedicationBmp, EightBitUncompressedBottomUp)
{
    const Bytes b = readAsset("dedication.bmp");
    ASSERT_GE(b.size(), 54u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), b.size());
    EXPECT_EQ(le32(b, 14), 40u); // BITMAPINFOHEADER
    EXPECT_EQ(std::int32_t(le32(b, 18)), 55);
    EXPECT_EQ(std::int32_t(le32(b, 22)), 73); // positive: bottom-up
    EXPECT_EQ(le16(b, 26), 1u);
    EXPECT_EQ(le16(b, 28), 8u);
    EXPECT_EQ(le32(b, 30), 0u); // BI_RGB
    const std::uint32_t used = le32(b, 46);
    EXPECT_TRUE(used == 0 || used == 256);
    const std::uint32_t stride = (55 + 3) / 4 * 4;
    EXPECT_EQ(le32(b, 10), 14u + 40u + 256u * 4u); // pixels follow the table
    EXPECT_EQ(b.size(), le32(b, 10) + stride * 73);
}

struct IconExpectation {
    const char* file;
    std::vector<std::array<int, 3>> images; // width, height, bits per pixel
};

void PrintTo(const IconExpectation& e, std::ostream* os)
{
    *os << e.file;
}

class IconFile : public ::testing::TestWithParam<IconExpectation> {};

TEST_P(IconFile, ImagesHaveTheirSizesDepthsAndMasks)
{
    const IconExpectation& want = GetParam();
    const Bytes b = readAsset(want.file);
    EXPECT_EQ(le16(b, 0), 0u);
    EXPECT_EQ(le16(b, 2), 1u); // icon, not cursor
    ASSERT_EQ(le16(b, 4), want.images.size());
    for (std::size_t i = 0; i < want.images.size(); ++i) {
        SCOPED_TRACE(std::string(want.file) + " image " + std::to_string(i));
        const auto [w, h, bpp] = want.images[i];
        const std::size_t entry = 6 + 16 * i;
        EXPECT_EQ(b.at(entry), w);
        EXPECT_EQ(b.at(entry + 1), h);
        EXPECT_EQ(b.at(entry + 2), bpp == 4 ? 16 : 0);
        EXPECT_EQ(le16(b, entry + 6), unsigned(bpp));
        const std::uint32_t size = le32(b, entry + 8), offset = le32(b, entry + 12);
        ASSERT_LE(std::size_t(offset) + size, b.size());
        // The bitmap header counts the colour bitmap and the mask together.
        EXPECT_EQ(le32(b, offset), 40u);
        EXPECT_EQ(std::int32_t(le32(b, offset + 4)), w);
        EXPECT_EQ(std::int32_t(le32(b, offset + 8)), 2 * h);
        EXPECT_EQ(le16(b, offset + 14), unsigned(bpp));
        EXPECT_EQ(le32(b, offset + 16), 0u);
        const std::size_t colours = std::size_t(1) << bpp;
        const std::size_t xorStride = (std::size_t(w) * bpp + 31) / 32 * 4;
        const std::size_t andStride = (std::size_t(w) + 31) / 32 * 4;
        EXPECT_EQ(size, 40 + 4 * colours + (xorStride + andStride) * h);
        // The mask leaves the corner transparent and the middle opaque.
        const std::size_t mask = offset + 40 + 4 * colours + xorStride * h;
        auto transparent = [&](int x, int y) {
            return (b.at(mask + std::size_t(h - 1 - y) * andStride + x / 8) >> (7 - x % 8)) & 1;
        };
        EXPECT_TRUE(transparent(0, 0));
        EXPECT_FALSE(transparent(w / 2, h / 2));
    }
}

INSTANTIATE_TEST_SUITE_P(Assets, IconFile,
                         ::testing::Values(IconExpectation{"bell.ico", {{32, 32, 4}, {16, 16, 4}}},
                                           IconExpectation{"stopwatch.ico", {{32, 32, 4}, {16, 16, 4}}},
                                           IconExpectation{"about.ico", {{32, 32, 8}}}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

} // namespace
