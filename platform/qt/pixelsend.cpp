#include "pixelsend.h"

#include "xcb.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace platform::qt {

namespace {

// Room for a second hand's box is kept from tick to tick; the larger one
// of a minute turning, all three hands', goes back.
constexpr std::size_t KeptTickBytes = 64 * 1024;

// Whether the server keeps a window of this visual and depth as the run
// time's pixels are kept: 32 bits a pixel, red, green and blue in the
// third, second and first byte, the lowest byte first.
bool keepsPixelsAsWeDo(xcb_connection_t* c, xcb_visualid_t visual, std::uint8_t depth)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (std::endian::native != std::endian::little || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST ||
        (depth != 24 && depth != 32))
        return false;
    bool format = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth)
            format = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
    if (!format)
        return false;
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen))
        for (auto d = xcb_screen_allowed_depths_iterator(screen.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual)
                    return d.data->depth == depth &&
                           (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR ||
                            v.data->_class == XCB_VISUAL_CLASS_DIRECT_COLOR) &&
                           v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
    return false;
}

} // namespace

PixelSender::~PixelSender()
{
    release();
}

void PixelSender::release()
{
    if (gc_)
        if (xcb_connection_t* c = connection())
            xcb_free_gc(c, gc_);
    window_ = gc_ = 0;
    depth_ = 0;
}

bool PixelSender::readyFor(std::uint32_t window)
{
    if (window == window_)
        return gc_ != 0;
    release();
    window_ = window;
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    // Asked once for each native window, both in one round trip.
    const auto geometry = xcb_get_geometry(c, window);
    const auto attributes = xcb_get_window_attributes(c, window);
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, geometry, nullptr);
    xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, attributes, nullptr);
    if (g && a && keepsPixelsAsWeDo(c, a->visual, g->depth)) {
        depth_ = g->depth;
        gc_ = xcb_generate_id(c);
        const std::uint32_t noExposures = 0;
        xcb_create_gc(c, gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        maxBytes_ = std::size_t(xcb_get_maximum_request_length(c)) * 4 - sizeof(xcb_put_image_request_t);
    }
    std::free(g);
    std::free(a);
    return gc_ != 0;
}

PixelView PixelSender::room(const Rect& box)
{
    return {pixels_.take(std::size_t(box.width()) * box.height()), box.width(), box.height(), box.width()};
}

void PixelSender::send(PixelView pixels, Point origin, const Region& device)
{
    xcb_connection_t* c = connection();
    const Rect within = pixels.rect().translated(origin.x, origin.y);
    device.forEachRect([&](const Rect& area) {
        const Rect r = area.intersected(within);
        if (r.empty())
            return;
        const std::size_t rowBytes = std::size_t(r.width()) * 4;
        const int rowsAtOnce = static_cast<int>(std::max<std::size_t>(1, maxBytes_ / rowBytes));
        for (int top = r.top; top < r.bottom; top += rowsAtOnce) {
            const int rows = std::min(rowsAtOnce, r.bottom - top);
            const Pixel* first = pixels.row(top - origin.y) + (r.left - origin.x);
            // Whole rows of the pixels lie one after another already.
            const auto* data = reinterpret_cast<const std::uint8_t*>(first);
            if (r.width() != pixels.stride) {
                std::uint8_t* gathered = rows_.take(rowBytes * rows);
                for (int y = 0; y < rows; ++y)
                    std::memcpy(gathered + rowBytes * y, first + y * pixels.stride, rowBytes);
                data = gathered;
            }
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<std::uint16_t>(r.width()),
                          static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(r.left),
                          static_cast<std::int16_t>(top), 0, depth_, static_cast<std::uint32_t>(rowBytes * rows), data);
        }
    });
    xcb_flush(c);
    if (pixels_.bytes() > KeptTickBytes)
        pixels_.release();
}

} // namespace platform::qt
