// The pictures, icons and fonts built into the program, by file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

struct Asset {
    const char* name;
    const void* data; // bytes, or 32-bit words for decoded pixels
    std::size_t size; // in bytes
};

std::span<const Asset> Assets();
std::span<const std::uint8_t> FindAsset(std::string_view name);
// A picture's pixels, decoded when the program was built (see
// tools/predecode): name is the picture's file name, "dial.gif".
std::span<const std::uint32_t> FindPixels(std::string_view name);

} // namespace platform
