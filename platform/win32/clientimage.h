// The client area's pixels, as the scene last painted them: a DIB section
// the scene paints into, 32-bit, top row first, as it paints into Qt's,
// and that a paint copies onto the window.
#pragma once

#include "win32.h"

#include "../pixels.h"
#include "../region.h"

namespace platform::win32 {

class ClientImage {
public:
    ClientImage() = default;
    ~ClientImage();
    ClientImage(const ClientImage&) = delete;
    ClientImage& operator=(const ClientImage&) = delete;

    // Made anew for another size. Whether a new one was made: its pixels
    // are all to be painted.
    bool fit(int width, int height);
    const PixelView& pixels() const { return pixels_; }
    // The pixels of device (device pixels of the client area), onto dc.
    void present(HDC dc, const Region& device) const;

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr; // the DC's own bitmap, put back before it goes
    PixelView pixels_;
};

} // namespace platform::win32
