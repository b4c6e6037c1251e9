#include "pixelsend.h"

#include "xcb.h"

#include <xcb/shm.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

// Last: its macros (None, Bool, Status) are nobody else's business here.
#include <X11/Xlib.h>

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

// Returns once the server has carried out all that was sent on c before.
void roundTrip(xcb_connection_t* c)
{
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

// The segment both see, and the clock's own connection to the server.
struct PixelSender::Shared {
    xcb_connection_t* c = nullptr;
    std::uint32_t gc = 0, segment = 0;
    std::uint8_t completion = 0; // the event the server says it has read the segment with
    Pixel* memory = nullptr;
    std::size_t bytes = 0;
    bool reading = false; // the server may not have read the pixels last sent from the segment yet
    bool unsent = false; // sent since the server was last known to have carried all out
    bool refused = false; // the server refused a request: sharing ends
    std::vector<Rect> rects; // of a tick, kept from one to the next

    Shared() = default;
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
    ~Shared()
    {
        if (c)
            xcb_disconnect(c); // the server lets go of the segment and the graphics context with it
        if (memory)
            munmap(memory, bytes);
    }

    // What the server said since the last look: that it has read the
    // segment, or that it refused a request.
    void listen()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const std::uint8_t type = e->response_type & 0x7F;
            if (type == 0)
                refused = true;
            else if (type == completion)
                reading = false;
            std::free(e);
        }
        if (xcb_connection_has_error(c))
            refused = true;
    }

    void sync()
    {
        if (!unsent)
            return;
        roundTrip(c);
        unsent = reading = false;
    }
};

PixelSender::PixelSender() = default;

PixelSender::~PixelSender()
{
    release();
}

void PixelSender::release()
{
    shared_.reset();
    if (gc_)
        if (xcb_connection_t* c = connection())
            xcb_free_gc(c, gc_);
    window_ = gc_ = 0;
    depth_ = 0;
    qtPainted_ = false;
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
        windowBytes_ = std::size_t(g->width) * g->height * sizeof(Pixel);
        gc_ = xcb_generate_id(c);
        const std::uint32_t noExposures = 0;
        xcb_create_gc(c, gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        maxBytes_ = std::size_t(xcb_get_maximum_request_length(c)) * 4 - sizeof(xcb_put_image_request_t);
    }
    std::free(g);
    std::free(a);
    if (gc_)
        shareWithServer();
    return gc_ != 0;
}

bool PixelSender::shareWithServer()
{
    xcb_connection_t* qt = connection();
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!qt || !x11 || !x11->display() || windowBytes_ == 0)
        return false;
    const xcb_query_extension_reply_t* found = xcb_get_extension_data(qt, &xcb_shm_id);
    if (!found || !found->present)
        return false;
    auto shared = std::make_unique<Shared>();
    shared->c = xcb_connect(DisplayString(x11->display()), nullptr);
    if (xcb_connection_has_error(shared->c))
        return false;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(shared->c, &xcb_shm_id);
    if (!shm || !shm->present)
        return false;
    // The memory is handed to the server as a file, which names nothing
    // else whatever machine or namespace the server is in (MIT-SHM 1.2).
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(shared->c, xcb_shm_query_version(shared->c), nullptr);
    const bool byFile = version && (version->major_version > 1 || version->minor_version >= 2);
    std::free(version);
    if (!byFile)
        return false;
    const int fd = memfd_create("mirvale-tick", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    void* memory = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(windowBytes_)) == 0)
        memory = mmap(nullptr, windowBytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return false;
    }
    shared->memory = static_cast<Pixel*>(memory);
    shared->bytes = windowBytes_;
    shared->completion = static_cast<std::uint8_t>(shm->first_event + XCB_SHM_COMPLETION);
    shared->segment = xcb_generate_id(shared->c);
    // The server reads it and never writes it; the file goes with the request.
    xcb_generic_error_t* error =
        xcb_request_check(shared->c, xcb_shm_attach_fd_checked(shared->c, shared->segment, fd, 1));
    if (error) {
        std::free(error);
        return false; // a server on another machine, say
    }
    shared->gc = xcb_generate_id(shared->c);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(shared->c, shared->gc, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    xcb_flush(shared->c);
    shared_ = std::move(shared);
    return true;
}

PixelView PixelSender::room(const Rect& box)
{
    const std::size_t count = std::size_t(box.width()) * box.height();
    if (shared_) {
        shared_->listen();
        if (shared_->refused) {
            shared_.reset(); // the pixels go the ordinary way from now on, on Qt's connection
        } else if (!shared_->reading && count * sizeof(Pixel) <= windowBytes_) {
            return {shared_->memory, box.width(), box.height(), box.width()};
        }
    }
    return {pixels_.take(count), box.width(), box.height(), box.width()};
}

void PixelSender::send(PixelView pixels, Point origin, const Region& device)
{
    if (!shared_) {
        xcb_connection_t* c = connection();
        putImages(c, gc_, pixels, origin, device);
        xcb_flush(c);
    } else {
        Shared& s = *shared_;
        if (qtPainted_) {
            roundTrip(connection()); // what Qt painted is on the window before this is
            qtPainted_ = false;
        }
        if (pixels.bits == s.memory) {
            const Rect within = pixels.rect().translated(origin.x, origin.y);
            s.rects.clear();
            device.forEachRect([&](const Rect& r) {
                if (const Rect part = r.intersected(within); !part.empty())
                    s.rects.push_back(part);
            });
            for (std::size_t i = 0; i < s.rects.size(); ++i) {
                const Rect& r = s.rects[i];
                // The last says when the server has read them all.
                const std::uint8_t tell = i + 1 == s.rects.size();
                xcb_shm_put_image(
                    s.c, window_, s.gc, static_cast<std::uint16_t>(pixels.stride),
                    static_cast<std::uint16_t>(pixels.height), static_cast<std::uint16_t>(r.left - origin.x),
                    static_cast<std::uint16_t>(r.top - origin.y), static_cast<std::uint16_t>(r.width()),
                    static_cast<std::uint16_t>(r.height()), static_cast<std::int16_t>(r.left),
                    static_cast<std::int16_t>(r.top), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, tell, s.segment, 0);
            }
            s.reading = !s.rects.empty();
        } else {
            putImages(s.c, s.gc, pixels, origin, device);
        }
        s.unsent = true;
        xcb_flush(s.c);
    }
    if (pixels_.bytes() > KeptTickBytes)
        pixels_.release();
}

void PixelSender::qtPaints()
{
    if (shared_)
        shared_->sync();
    qtPainted_ = true;
}

void PixelSender::putImages(xcb_connection_t* c, std::uint32_t gc, PixelView pixels, Point origin, const Region& device)
{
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
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc, static_cast<std::uint16_t>(r.width()),
                          static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(r.left),
                          static_cast<std::int16_t>(top), 0, depth_, static_cast<std::uint32_t>(rowBytes * rows), data);
        }
    });
}

} // namespace platform::qt
