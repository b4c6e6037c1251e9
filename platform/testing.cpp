// The test seams that every backend shares: the run time's own, on
// whichever backend the tests run. Only tests and benchmarks link them; the
// time and the menus are the probe's (seamprobe.cpp).
#include "testing.h"

#include "ending.h"
#include "events.h"
#include "formcore.h"
#include "gdi.h"
#include "handles.h"
#include "scene.h"
#include "shell.h"
#include "windowtable.h"
#include "seam/backend.h"

#include <cmath>
#include <list>

namespace platform::testing {

void Tick(Timer& timer)
{
    events::Tick(timer);
}

void ResetEnded()
{
    ending = {};
}

void ResetForms()
{
    for (DefaultInstanceBase* instance : DefaultInstances())
        instance->release();
    ProcessEvents();
    DeleteUnloadedForms();
    ResetEnded();
}

std::size_t LiveRegions()
{
    return gdi::Regions().size();
}

std::size_t LivePictures()
{
    return KeptPictures().size();
}

HandleTables Handles()
{
    return {LoadedForms().size(), gdi::DeviceContexts().size(), gdi::Regions().size(), KeptPictures().size(),
            shell::Icons().size()};
}

Pixels Render(Form& form, double scale)
{
    Pixels out;
    const FormCore& core = CoreOf(form);
    if (!core.loaded())
        return out;
    const int width = static_cast<int>(std::ceil(core.clientWidth() * scale));
    const int height = static_cast<int>(std::ceil(core.clientHeight() * scale));
    Pixmap image(width, height, 0xFF000000u);
    core.scene().paint({image.view(), {0, 0}, scale}, platform::Rect{0, 0, width, height});
    out.width = width, out.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.argb.push_back(image.at(x, y));
    return out;
}

void Paint(Form& form, int x, int y, int width, int height)
{
    const FormCore& core = CoreOf(form);
    if (!core.loaded())
        return;
    static Pixmap target;
    if (target.width() != core.clientWidth() || target.height() != core.clientHeight())
        target = Pixmap(core.clientWidth(), core.clientHeight(), 0xFF000000u);
    const platform::Rect area = width < 0 ? target.view().rect() : platform::Rect{x, y, x + width, y + height};
    core.scene().paint({target.view(), {0, 0}, 1}, area);
}

std::vector<std::uint32_t> ReadAllPixels(Handle hdc, int& width, int& height)
{
    const Pixmap* image = gdi::ImageOf(hdc);
    width = image ? image->width() : 0;
    height = image ? image->height() : 0;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
    for (int yy = 0; yy < height; ++yy)
        for (int xx = 0; xx < width; ++xx) {
            const Pixel p = image->at(xx, yy);
            out[static_cast<std::size_t>(yy) * width + xx] = (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
        }
    return out;
}

std::vector<Rect> RegionRects(Handle region)
{
    std::vector<Rect> out;
    if (const Region* r = gdi::FindRegion(region))
        for (const platform::Rect& q : r->rects())
            out.push_back({q.left, q.top, q.right, q.bottom});
    return out;
}

std::vector<Rect> WindowShape(Form& form)
{
    return RegionRects(CoreOf(form).shapeRegion());
}

void AddPicture(const std::string& name, const Pixels& pixels)
{
    // Given straight; held premultiplied, for as long as the run time runs.
    static std::list<std::vector<Pixel>> kept;
    std::vector<Pixel>& held = kept.emplace_back(pixels.argb.size());
    for (std::size_t i = 0; i < pixels.argb.size(); ++i) {
        const std::uint32_t p = pixels.argb[i], a = p >> 24;
        auto channel = [&](int shift) { return ((p >> shift & 0xFF) * a + 127) / 255 << shift; };
        held[i] = a << 24 | channel(16) | channel(8) | channel(0);
    }
    const ConstPixelView image(held.empty() ? nullptr : held.data(), pixels.width, pixels.height,
                               held.empty() ? 0 : pixels.width);
    KeepPicture(name, {image}, PictureType::Bitmap);
}

Pixels PicturePixels(const Picture& picture)
{
    Pixels out;
    const std::vector<ConstPixelView> images = PictureImages(picture.Handle);
    if (images.empty())
        return out;
    const ConstPixelView& image = images.front();
    out.width = image.width, out.height = image.height;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.at(x, y), a = p >> 24;
            auto channel = [&](int shift) { return a ? ((p >> shift & 0xFF) * 255 + a / 2) / a << shift : 0; };
            out.argb.push_back(a << 24 | channel(16) | channel(8) | channel(0));
        }
    return out;
}

bool IsTopMost(Form& form)
{
    const FormCore& core = CoreOf(form);
    return core.loaded() && core.topMost();
}

int PointerState(Form& form)
{
    return static_cast<int>(CoreOf(form).pointerIcon());
}

std::size_t TrayIcons()
{
    return shell::Icons().size();
}

std::optional<TrayIconState> TrayIconOf(Handle hWnd, std::uint32_t uID)
{
    const backend::NotifyIcon* icon = shell::Icons().find(hWnd, uID);
    if (!icon)
        return std::nullopt;
    return TrayIconState{icon->tip, icon->hIcon};
}

TextSize MeasureCaption(Form& form, const Label& label)
{
    const backend::TextSize size = backend::measureText(CoreOf(form).fontOf(label), label.Caption);
    return {size.width, size.height};
}

} // namespace platform::testing
