// A tick's pixels sent straight to a window of the X server, past Qt's
// backing store: painted into room of their own and sent as requests of
// their own, a rectangle at a time.
//
// Where the server shares memory with the program (MIT-SHM 1.2: a server
// on the same machine, handed the memory as a file), the pixels are
// painted into a segment both see, and a tick sends the server a few
// bytes a rectangle where it would send the pixels themselves, for it to
// copy from the segment. That goes over a connection of the clock's own,
// which nobody waits on: the server says there that it has read the
// segment, and the next tick finds it said without a wake-up in between.
// Until it has, the tick's pixels go the ordinary way, on the same
// connection, so they arrive in order. Qt draws the window on its own
// connection: the server is made to carry out what went one way before
// anything goes the other.
#pragma once

#include "../pixels.h"
#include "../region.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct xcb_connection_t;

namespace platform::qt {

// Room for values that are all written before they are read, kept from
// one use to the next; made larger, it is not filled first, as a vector's
// is when it grows.
template <typename T>
class Room {
public:
    T* take(std::size_t count)
    {
        if (count > size_) {
            values_ = std::make_unique_for_overwrite<T[]>(count);
            size_ = count;
        }
        return values_.get();
    }
    std::size_t bytes() const { return size_ * sizeof(T); }
    void release()
    {
        values_.reset();
        size_ = 0;
    }

private:
    std::unique_ptr<T[]> values_;
    std::size_t size_ = 0;
};

class PixelSender {
public:
    PixelSender();
    ~PixelSender();
    PixelSender(const PixelSender&) = delete;
    PixelSender& operator=(const PixelSender&) = delete;

    // Whether pixels can be sent to this native window: its visual keeps
    // them as the run time does. Found out once for each window, and the
    // memory shared with the server made then; another one starts afresh.
    bool readyFor(std::uint32_t window);
    std::uint8_t depth() const { return depth_; }

    // Room for the pixels of a box of the window, in rows of its width;
    // valid until the next call.
    PixelView room(const Rect& box);
    // The rectangles of device, sent from pixels (room() gave them) that
    // hold the window's device pixel p at p - origin.
    void send(PixelView pixels, Point origin, const Region& device);

    // Qt is about to paint the window: what went past it is carried out
    // first, and the next tick waits for Qt's paint to be.
    void qtPaints();

private:
    struct Shared;
    void release();
    bool shareWithServer();
    void putImages(xcb_connection_t* c, std::uint32_t gc, PixelView pixels, Point origin, const Region& device);

    std::uint32_t window_ = 0, gc_ = 0; // on Qt's connection
    std::uint8_t depth_ = 0;
    std::size_t maxBytes_ = 0; // what one image request may carry besides its header
    std::size_t windowBytes_ = 0; // the window's device pixels, at 4 bytes each
    Room<Pixel> pixels_; // where the server does not share memory, or has not read it yet
    Room<std::uint8_t> rows_; // the rows of a rectangle, gathered for a request
    std::unique_ptr<Shared> shared_;
    bool qtPainted_ = false; // since the last send on the clock's own connection
};

} // namespace platform::qt
