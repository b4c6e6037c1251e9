// A tick's pixels sent straight to a window of the X server, past Qt's
// backing store: painted into room of their own and sent on Qt's
// connection as requests of their own, a rectangle at a time.
#pragma once

#include "../pixels.h"
#include "../region.h"

#include <cstddef>
#include <cstdint>
#include <memory>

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
    PixelSender() = default;
    ~PixelSender();
    PixelSender(const PixelSender&) = delete;
    PixelSender& operator=(const PixelSender&) = delete;

    // Whether pixels can be sent to this native window: its visual keeps
    // them as the run time does. Found out once for each window; another
    // one starts afresh.
    bool readyFor(std::uint32_t window);
    std::uint8_t depth() const { return depth_; }

    // Room for the pixels of a box of the window, in rows of its width;
    // valid until the next call.
    PixelView room(const Rect& box);
    // The rectangles of device, sent from pixels (room() gave them) that
    // hold the window's device pixel p at p - origin.
    void send(PixelView pixels, Point origin, const Region& device);

private:
    void release();

    std::uint32_t window_ = 0, gc_ = 0;
    std::uint8_t depth_ = 0;
    std::size_t maxBytes_ = 0; // what one image request may carry besides its header
    Room<Pixel> pixels_;
    Room<std::uint8_t> rows_; // the rows of a rectangle, gathered for a request
};

} // namespace platform::qt
