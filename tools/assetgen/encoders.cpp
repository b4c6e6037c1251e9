#include "encoders.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <unordered_map>

namespace assetgen {

namespace {

void put16(Bytes& out, unsigned v)
{
    out.push_back(std::uint8_t(v & 0xff));
    out.push_back(std::uint8_t((v >> 8) & 0xff));
}

void put32(Bytes& out, std::uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// Packs variable-width codes least significant bit first, as GIF wants.
class BitWriter {
public:
    explicit BitWriter(Bytes& out) : out_(out) {}
    void write(unsigned code, int width)
    {
        acc_ |= std::uint32_t(code) << bits_;
        bits_ += width;
        while (bits_ >= 8) {
            out_.push_back(std::uint8_t(acc_ & 0xff));
            acc_ >>= 8;
            bits_ -= 8;
        }
    }
    void flush()
    {
        if (bits_ > 0)
            out_.push_back(std::uint8_t(acc_ & 0xff));
        acc_ = 0;
        bits_ = 0;
    }

private:
    Bytes& out_;
    std::uint32_t acc_ = 0;
    int bits_ = 0;
};

} // namespace

Bytes lzwEncode(const std::vector<std::uint8_t>& indices, int minCodeSize)
{
    const unsigned clearCode = 1u << minCodeSize;
    const unsigned endCode = clearCode + 1;
    Bytes out;
    BitWriter bits(out);

    // The table maps (prefix code, next index) to the code of that string.
    std::unordered_map<std::uint32_t, unsigned> table;
    unsigned nextCode = endCode + 1;
    int width = minCodeSize + 1;
    auto reset = [&] {
        table.clear();
        nextCode = endCode + 1;
        width = minCodeSize + 1;
    };

    bits.write(clearCode, width);
    if (indices.empty()) {
        bits.write(endCode, width);
        bits.flush();
        return out;
    }
    unsigned current = indices[0];
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const unsigned k = indices[i];
        const std::uint32_t key = (std::uint32_t(current) << 8) | k;
        if (auto it = table.find(key); it != table.end()) {
            current = it->second;
            continue;
        }
        bits.write(current, width);
        // A decoder learns each entry one code later than we do, so the width
        // grows as soon as the entry just added no longer fits.
        const unsigned added = nextCode++;
        table.emplace(key, added);
        if (added >= (1u << width) && width < 12)
            ++width;
        if (added == 4095) {
            bits.write(clearCode, width);
            reset();
        }
        current = k;
    }
    bits.write(current, width);
    bits.write(endCode, width);
    bits.flush();
    return out;
}

Bytes encodeGif(const Indexed& image, int transparentIndex)
{
    if (image.palette.size() > 256)
        throw std::runtime_error("GIF palette has more than 256 entries");
    if (image.pixels.size() != std::size_t(image.width) * image.height)
        throw std::runtime_error("GIF pixel count does not match its size");
    Bytes out;
    for (char c : std::string("GIF89a"))
        out.push_back(std::uint8_t(c));
    // Logical screen: global table present, 8 bits of colour resolution,
    // 2^(7+1) = 256 entries.
    put16(out, image.width);
    put16(out, image.height);
    out.push_back(0xF7);
    out.push_back(std::uint8_t(transparentIndex)); // background colour index
    out.push_back(0); // no aspect ratio
    for (int i = 0; i < 256; ++i) {
        const Rgb c = i < int(image.palette.size()) ? image.palette[i] : Rgb{};
        out.push_back(c.r);
        out.push_back(c.g);
        out.push_back(c.b);
    }
    // Graphic control extension: no disposal, no delay, transparency on.
    out.insert(out.end(), {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00});
    out.push_back(std::uint8_t(transparentIndex));
    out.push_back(0);
    // Image descriptor: whole screen, no local table, not interlaced.
    out.push_back(0x2C);
    put16(out, 0);
    put16(out, 0);
    put16(out, image.width);
    put16(out, image.height);
    out.push_back(0);
    const int minCodeSize = 8;
    out.push_back(minCodeSize);
    const Bytes data = lzwEncode(image.pixels, minCodeSize);
    for (std::size_t pos = 0; pos < data.size(); pos += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - pos);
        out.push_back(std::uint8_t(n));
        out.insert(out.end(), data.begin() + pos, data.begin() + pos + n);
    }
    out.push_back(0); // end of image data
    out.push_back(0x3B); // trailer
    return out;
}

namespace {

std::size_t rowStride(int width, int bitsPerPixel)
{
    return ((std::size_t(width) * bitsPerPixel + 31) / 32) * 4;
}

// BITMAPINFOHEADER followed by the colour table.
void putInfoHeader(Bytes& out, int width, int height, int bpp, std::uint32_t imageSize, int ppm,
                   const std::vector<Rgb>& palette, std::size_t tableSize)
{
    put32(out, 40);
    put32(out, std::uint32_t(width));
    put32(out, std::uint32_t(height));
    put16(out, 1);
    put16(out, bpp);
    put32(out, 0); // BI_RGB
    put32(out, imageSize);
    put32(out, std::uint32_t(ppm));
    put32(out, std::uint32_t(ppm));
    put32(out, 0); // all entries of the table are used ...
    put32(out, 0); // ... and all are important
    for (std::size_t i = 0; i < tableSize; ++i) {
        const Rgb c = i < palette.size() ? palette[i] : Rgb{};
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
}

void putPixelRows(Bytes& out, const Indexed& image, int bpp)
{
    const std::size_t stride = rowStride(image.width, bpp);
    for (int y = image.height - 1; y >= 0; --y) {
        Bytes row(stride, 0);
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t v = image.at(x, y);
            if (bpp == 8)
                row[x] = v;
            else
                row[x / 2] |= std::uint8_t((x % 2 == 0) ? (v << 4) : (v & 0x0f));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
}

} // namespace

Bytes encodeIco(const std::vector<IconImage>& images)
{
    std::vector<Bytes> bodies;
    for (const IconImage& icon : images) {
        const Indexed& img = icon.image;
        const int bpp = icon.bitsPerPixel;
        if (bpp != 4 && bpp != 8)
            throw std::runtime_error("icons are written with 4 or 8 bits per pixel");
        const std::size_t colours = std::size_t(1) << bpp;
        if (img.palette.size() > colours)
            throw std::runtime_error("icon palette too large for its depth");
        const std::size_t xorSize = rowStride(img.width, bpp) * img.height;
        const std::size_t andStride = rowStride(img.width, 1);
        const std::size_t andSize = andStride * img.height;
        Bytes body;
        // The height counts both the colour bitmap and the mask.
        putInfoHeader(body, img.width, img.height * 2, bpp, std::uint32_t(xorSize + andSize), 0, img.palette, colours);
        // Transparent pixels are black in the colour bitmap so that the
        // AND-then-XOR drawing leaves the background untouched.
        Indexed colourPart = img;
        for (std::size_t i = 0; i < colourPart.pixels.size(); ++i)
            if (icon.mask[i])
                colourPart.pixels[i] = 0;
        putPixelRows(body, colourPart, bpp);
        for (int y = img.height - 1; y >= 0; --y) {
            Bytes row(andStride, 0);
            for (int x = 0; x < img.width; ++x)
                if (icon.mask[std::size_t(y) * img.width + x])
                    row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
            body.insert(body.end(), row.begin(), row.end());
        }
        bodies.push_back(std::move(body));
    }

    Bytes out;
    put16(out, 0); // reserved
    put16(out, 1); // icon
    put16(out, unsigned(images.size()));
    std::uint32_t offset = std::uint32_t(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const Indexed& img = images[i].image;
        const int bpp = images[i].bitsPerPixel;
        out.push_back(std::uint8_t(img.width >= 256 ? 0 : img.width));
        out.push_back(std::uint8_t(img.height >= 256 ? 0 : img.height));
        out.push_back(std::uint8_t(bpp >= 8 ? 0 : (1 << bpp))); // colour count
        out.push_back(0);
        put16(out, 1); // planes
        put16(out, bpp);
        put32(out, std::uint32_t(bodies[i].size()));
        put32(out, offset);
        offset += std::uint32_t(bodies[i].size());
    }
    for (const Bytes& body : bodies)
        out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes encodeBmp8(const Indexed& image)
{
    const std::size_t pixelBytes = rowStride(image.width, 8) * image.height;
    const std::uint32_t headerBytes = 14 + 40 + 256 * 4;
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    put32(out, std::uint32_t(headerBytes + pixelBytes));
    put32(out, 0);
    put32(out, headerBytes);
    putInfoHeader(out, image.width, image.height, 8, std::uint32_t(pixelBytes), 2835, image.palette, 256);
    putPixelRows(out, image, 8);
    return out;
}

void writeFile(const std::string& path, const Bytes& data)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    if (!f)
        throw std::runtime_error("cannot write " + path);
}

} // namespace assetgen
