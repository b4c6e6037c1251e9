// The pictures built into the program, as pixels decoded when it was built.
#include "picture.h"

#include "assets.h"
#include "handles.h"

#include <algorithm>
#include <map>

namespace platform {

namespace {

std::map<std::string, Picture, std::less<>>& byName()
{
    static std::map<std::string, Picture, std::less<>> names;
    return names;
}

// "MVPX", the number of images, then for each its width and height and its
// pixels, all in 32-bit words.
std::vector<ConstPixelView> decoded(std::string_view name)
{
    const std::span<const std::uint32_t> words = FindPixels(name);
    constexpr std::uint32_t Magic = 'M' | 'V' << 8 | 'P' << 16 | std::uint32_t('X') << 24;
    if (words.size() < 2 || words[0] != Magic)
        return {};
    std::vector<ConstPixelView> images;
    std::size_t at = 2;
    for (std::uint32_t i = 0; i < words[1]; ++i) {
        if (at + 2 > words.size())
            return {};
        const std::uint32_t width = words[at], height = words[at + 1];
        at += 2;
        const std::size_t size = std::size_t(width) * height;
        if (width == 0 || height == 0 || width > 4096 || height > 4096 || at + size > words.size())
            return {};
        images.emplace_back(words.data() + at, int(width), int(height), std::ptrdiff_t(width));
        at += size;
    }
    return images;
}

// The variant of a bitmap for a density is stored beside it as name@2x.png.
std::string variantName(const std::string& name, int ratio)
{
    return name.substr(0, name.rfind('.')) + "@" + std::to_string(ratio) + "x.png";
}

// The drawings built in beside an icon: stem-<size>.png for stem.ico.
std::vector<ConstPixelView> drawnSizes(const std::string& icon)
{
    const std::string stem = icon.substr(0, icon.rfind('.')) + "-";
    std::vector<ConstPixelView> out;
    for (const Asset& a : Assets()) {
        std::string_view name = a.name;
        if (!name.starts_with(stem) || !name.ends_with(".png.pixels"))
            continue;
        name.remove_suffix(std::string_view(".pixels").size());
        const std::string_view size = name.substr(stem.size(), name.size() - stem.size() - 4);
        if (size.empty() || size.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        const std::vector<ConstPixelView> images = decoded(name);
        out.insert(out.end(), images.begin(), images.end());
    }
    return out;
}

} // namespace

HandleTable<KeptPicture>& KeptPictures()
{
    static HandleTable<KeptPicture> table(0x00020010);
    return table;
}

Picture KeepPicture(std::string_view name, std::vector<ConstPixelView> images, PictureType type)
{
    Picture picture{type, 0, images.front().width, images.front().height};
    picture.Handle = KeptPictures().add({std::string(name), std::move(images)});
    byName()[std::string(name)] = picture;
    return picture;
}

Picture LoadResPicture(std::string_view name)
{
    if (name.empty())
        return {};
    if (auto it = byName().find(name); it != byName().end())
        return it->second;
    std::vector<ConstPixelView> images = decoded(name);
    if (images.empty())
        return {};
    return KeepPicture(name, std::move(images), name.ends_with(".ico") ? PictureType::Icon : PictureType::Bitmap);
}

std::vector<ConstPixelView> PictureImages(Handle picture)
{
    const KeptPicture* kept = KeptPictures().find(picture);
    return kept ? kept->images : std::vector<ConstPixelView>{};
}

std::vector<ConstPixelView> IconImages(Handle picture)
{
    const KeptPicture* kept = KeptPictures().find(picture);
    if (!kept)
        return {};
    std::vector<ConstPixelView> out = kept->images;
    for (const ConstPixelView& drawn : drawnSizes(kept->name))
        if (std::none_of(out.begin(), out.end(), [&](const ConstPixelView& own) { return own.width == drawn.width; }))
            out.push_back(drawn);
    std::stable_sort(out.begin(), out.end(), [](const ConstPixelView& a, const ConstPixelView& b) {
        return a.width * a.height < b.width * b.height;
    });
    return out;
}

ScaledPicture PictureForScale(const Picture& picture, double scale)
{
    const KeptPicture* kept = KeptPictures().find(picture.Handle);
    if (!kept)
        return {};
    const int ratio = scale > 2.0 ? 3 : scale > 1.0 ? 2 : 1;
    if (ratio > 1 && picture.Type == PictureType::Bitmap) {
        const Picture variant = LoadResPicture(variantName(kept->name, ratio));
        if (const KeptPicture* v = KeptPictures().find(variant.Handle))
            return {v->images.front(), ratio};
    }
    return {kept->images.front(), 1};
}

} // namespace platform
