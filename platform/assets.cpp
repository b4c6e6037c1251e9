/*
 * Finds embedded assets by scanning the table in order; the first match wins, and an unknown name
 * gives an empty span.
 */
#include "assets.h"

namespace platform {

std::span<const std::uint8_t> FindAsset(std::string_view name)
{
    for (const Asset& a : Assets())
        if (name == a.name)
            return {static_cast<const std::uint8_t*>(a.data), a.size};
    return {};
}

std::span<const std::uint32_t> FindPixels(std::string_view name)
{
    for (const Asset& a : Assets()) {
        const std::string_view held = a.name;
        // Seven is the length of ".pixels", so "dial.gif" matches only "dial.gif.pixels".
        if (held.size() == name.size() + 7 && held.starts_with(name) && held.ends_with(".pixels"))
            return {static_cast<const std::uint32_t*>(a.data), a.size / 4};
    }
    return {};
}

} // namespace platform
