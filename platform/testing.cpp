// The test seams that every backend shares.
#include "testing.h"

#include "backend.h"
#include "events.h"
#include "gdi.h"
#include "scene.h"

#include <cmath>

namespace platform::testing {

void Tick(Timer& timer)
{
    events::Tick(timer);
}

void ResetForms()
{
    for (DefaultInstanceBase* instance : DefaultInstanceBase::all())
        instance->release();
    ProcessEvents();
    DeleteUnloaded();
    ResetEnded();
}

Pixels Render(Form& form, double scale)
{
    Pixels out;
    if (!form.loaded())
        return out;
    const int width = static_cast<int>(std::ceil(form.clientWidth() * scale));
    const int height = static_cast<int>(std::ceil(form.clientHeight() * scale));
    Pixmap image(width, height, 0xFF000000u);
    form.scene().paint({image.view(), {0, 0}, scale}, platform::Rect{0, 0, width, height});
    out.width = width, out.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.argb.push_back(image.at(x, y));
    return out;
}

void Paint(Form& form, int x, int y, int width, int height)
{
    if (!form.loaded())
        return;
    static Pixmap target;
    if (target.width() != form.clientWidth() || target.height() != form.clientHeight())
        target = Pixmap(form.clientWidth(), form.clientHeight(), 0xFF000000u);
    const platform::Rect area = width < 0 ? target.view().rect() : platform::Rect{x, y, x + width, y + height};
    form.scene().paint({target.view(), {0, 0}, 1}, area);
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
    return RegionRects(form.shapeRegion());
}

bool IsTopMost(Form& form)
{
    return form.loaded() && form.topMost();
}

int PointerState(Form& form)
{
    return static_cast<int>(form.pointerIcon());
}

std::size_t TrayIcons()
{
    return backend::trayIcons();
}

TextSize MeasureCaption(Form& form, const Label& label)
{
    const backend::TextSize size = backend::measureText(form.fontOf(label), label.Caption);
    return {size.width, size.height};
}

} // namespace platform::testing
