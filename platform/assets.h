// The pictures, icons and fonts built into the program, by file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

struct Asset {
    const char* name;
    const std::uint8_t* data;
    std::size_t size;
};

std::span<const Asset> Assets();
std::span<const std::uint8_t> FindAsset(std::string_view name);

} // namespace platform
