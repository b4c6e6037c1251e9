#include "clientimage.h"

namespace platform::win32 {

ClientImage::~ClientImage()
{
    if (dc_) {
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
    }
    if (bitmap_)
        DeleteObject(bitmap_);
}

bool ClientImage::fit(int width, int height)
{
    if (bitmap_ && pixels_.width == width && pixels_.height == height)
        return false;
    if (!dc_)
        dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP fresh = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc_, fresh);
    if (bitmap_)
        DeleteObject(bitmap_);
    else
        previous_ = old;
    bitmap_ = fresh;
    pixels_ = {static_cast<Pixel*>(bits), width, height, width};
    return true;
}

void ClientImage::present(HDC dc, const Region& device) const
{
    for (const Rect& r : device.rects())
        BitBlt(dc, r.left, r.top, r.width(), r.height(), dc_, r.left, r.top, SRCCOPY);
}

} // namespace platform::win32
