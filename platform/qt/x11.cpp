// The few things Qt does not say about X11: no taskbar button, whether a
// window manager runs, and a short way to the screen for a tick's pixels.
#include "formwindow.h"
#include "qtbackend.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <QtEndian>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform::qt {

namespace {

xcb_connection_t* connection()
{
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->connection();
    return nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
}

xcb_window_t rootOf(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

} // namespace

bool windowManagerRunning()
{
    // Asked once: the answer decides whether top-most windows must raise
    // themselves, and asking at every tick would cost a round trip.
    static const bool running = [] {
        xcb_connection_t* c = connection();
        if (!c)
            return true;
        const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
        auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, rootOf(c), check, XCB_ATOM_WINDOW, 0, 1), nullptr);
        const bool found = reply && xcb_get_property_value_length(reply) >= 4;
        std::free(reply);
        return found;
    }();
    return running;
}

void FormWindow::markSkipTaskbar()
{
    // A utility window still gets a taskbar button in some panels; the
    // window state says it plainly, and Qt keeps these atoms later on.
    xcb_connection_t* c = connection();
    if (!c)
        return;
    const xcb_atom_t states[] = {atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(winId()), atom(c, "_NET_WM_STATE"),
                        XCB_ATOM_ATOM, 32, 2, states);
    xcb_flush(c);
}

// Qt's way to the screen (the backing store's flush) costs as much again
// as what a tick paints. A window whose pixels the X server keeps as the
// image keeps them, 32-bit words of 24-bit colour in the same byte order,
// is sent the image's rectangles as they are. Asked about once, with three
// round trips; any other kind of window or server goes Qt's way.
bool FormWindow::sendToScreen(const QImage& image, const QRegion& area)
{
    xcb_connection_t* c = connection();
    if (!c || (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied))
        return false;
    const auto window = static_cast<xcb_window_t>(winId());
    if (screenWindow_ != window) {
        screenWindow_ = window;
        screenDepth_ = 0;
        if (screenGc_)
            xcb_free_gc(c, screenGc_);
        screenGc_ = 0;
        const xcb_setup_t* setup = xcb_get_setup(c);
        auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
        const std::uint8_t depth = geometry ? geometry->depth : 0;
        bool pixelsMatch = false;
        for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
            if (f.data->depth == depth)
                pixelsMatch = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
        bool coloursMatch = false;
        for (auto s = xcb_setup_roots_iterator(setup); s.rem && attributes; xcb_screen_next(&s))
            for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
                for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                    if (v.data->visual_id == attributes->visual)
                        coloursMatch = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                                       v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 &&
                                       v.data->blue_mask == 0xFF;
        const bool sameOrder = (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) ==
                               (QSysInfo::ByteOrder == QSysInfo::LittleEndian);
        std::free(geometry);
        std::free(attributes);
        if ((depth == 24 || depth == 32) && pixelsMatch && coloursMatch && sameOrder) {
            screenDepth_ = depth;
            screenGc_ = xcb_generate_id(c);
            xcb_create_gc(c, screenGc_, window, 0, nullptr);
        }
    }
    if (!screenGc_)
        return false;
    const std::uint32_t maxBytes = xcb_get_maximum_request_length(c) * 4 - 64;
    for (const QRect& part : area) {
        const QRect r = part.intersected(image.rect());
        if (r.isEmpty())
            continue;
        const std::size_t rowBytes = static_cast<std::size_t>(r.width()) * 4;
        const std::size_t bytes = rowBytes * r.height();
        if (bytes > maxBytes)
            return false;
        const uchar* first = image.constScanLine(r.top()) + r.left() * 4;
        const uchar* data = first;
        if (static_cast<std::size_t>(image.bytesPerLine()) != rowBytes) {
            // Rows of a narrower rectangle, gathered one after another.
            sendBuffer_.resize(bytes);
            for (int y = 0; y < r.height(); ++y)
                std::memcpy(sendBuffer_.data() + y * rowBytes, first + y * image.bytesPerLine(), rowBytes);
            data = sendBuffer_.data();
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, screenGc_, static_cast<std::uint16_t>(r.width()),
                      static_cast<std::uint16_t>(r.height()), static_cast<std::int16_t>(r.left()),
                      static_cast<std::int16_t>(r.top()), 0, screenDepth_, static_cast<std::uint32_t>(bytes), data);
    }
    xcb_flush(c);
    return true;
}

void FormWindow::forgetScreen()
{
    if (xcb_connection_t* c = connection(); c && screenGc_)
        xcb_free_gc(c, screenGc_);
    screenGc_ = 0;
    screenWindow_ = 0;
}

} // namespace platform::qt
