// Small writers for the indexed picture formats the program embeds: GIF89a,
// ICO (bitmaps with an AND mask) and uncompressed 8-bit BMP. They write the
// same bytes for the same input, with no dates or other varying fields.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

using Bytes = std::vector<std::uint8_t>;

// An indexed picture: one palette index per pixel, rows top to bottom.
struct Indexed {
    int width = 0;
    int height = 0;
    std::vector<Rgb> palette; // up to 256 entries
    std::vector<std::uint8_t> pixels; // width * height indices
    std::uint8_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// LZW-compressed image data as GIF stores it (without the size byte or the
// sub-block framing).
Bytes lzwEncode(const std::vector<std::uint8_t>& indices, int minCodeSize);

// A single-frame GIF89a with a 256-entry global colour table (unused entries
// are black) and a graphic control extension naming the transparent index.
Bytes encodeGif(const Indexed& image, int transparentIndex);

// One image of an icon file. Pixels with mask[i] set are transparent.
struct IconImage {
    Indexed image;
    int bitsPerPixel = 4; // 4 or 8
    std::vector<bool> mask;
};
Bytes encodeIco(const std::vector<IconImage>& images);

// A bottom-up BI_RGB bitmap with 8 bits per pixel and a 256-colour table.
Bytes encodeBmp8(const Indexed& image);

void writeFile(const std::string& path, const Bytes& data);

} // namespace assetgen
