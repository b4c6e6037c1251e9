// Each call is told to the probe with its arguments, where a test set one
// (probe.h), then carried out by the backend.
#include "winapi.h"

#include "events.h"
#include "formcore.h"
#include "gdi.h"
#include "menus.h"
#include "probe.h"
#include "shell.h"
#include "text.h"
#include "windowtable.h"
#include "seam/backend.h"
#include "seam/runtime.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform {

namespace {

// Nothing is made of a call unless a test looks: the clock makes some of
// these calls every second, and thousands of GetPixel calls at start.
template <typename... Args>
void tell(const char* name, std::int64_t result, Args... args)
{
    if (probe) [[unlikely]] {
        const std::array<std::int64_t, sizeof...(Args)> list{static_cast<std::int64_t>(args)...};
        probe->called(name, list, {}, result);
    }
}

template <typename... Args>
void record(const char* name, Args... args)
{
    tell(name, 0, args...);
}

template <typename R, typename... Args>
R logged(R result, const char* name, Args... args)
{
    tell(name, static_cast<std::int64_t>(result), args...);
    return result;
}

std::uint32_t readU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

BOOL succeeded(bool ok)
{
    const BOOL result = ok ? 1 : 0;
    if (probe) [[unlikely]]
        probe->returned(result);
    return result;
}

int kindOf(const Region& r)
{
    if (r.empty())
        return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags)
{
    record("SetWindowPos", hWnd, static_cast<std::int32_t>(hWndInsertAfter), X, Y, cx, cy, uFlags);
    Form* form = FormOf(hWnd);
    if (!form)
        return succeeded(false);
    // Only the z-order band is supported: the clock never moves or sizes
    // itself through this call.
    if (hWndInsertAfter == HWND_TOPMOST || hWndInsertAfter == HWND_NOTOPMOST)
        CoreOf(*form).setTopMost(hWndInsertAfter == HWND_TOPMOST);
    return succeeded(true);
}

int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw)
{
    record("SetWindowRgn", hWnd, hRgn, bRedraw);
    Form* form = FormOf(hWnd);
    if (!form)
        return succeeded(false);
    CoreOf(*form).setShape(hRgn); // the region belongs to the window from now on
    return succeeded(true);
}

BOOL SetForegroundWindow(HWND hWnd)
{
    record("SetForegroundWindow", hWnd);
    // Asked which menu a tray click opens, the window stays where it is:
    // the click belongs to the tray host's menu.
    if (const HostedPopup* hosted = HostedPopup::current(); hosted && hosted->asking())
        return succeeded(false);
    Form* form = FormOf(hWnd);
    backend::Window* window = form ? CoreOf(*form).window() : nullptr;
    return succeeded(window && window->activate());
}

BOOL ReleaseCapture()
{
    record("ReleaseCapture");
    return succeeded(backend::releaseCapture());
}

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    record("SendMessageA", hWnd, Msg, wParam, lParam);
    return events::WindowProc(hWnd, Msg, wParam, lParam);
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    const Pixmap* image = gdi::ImageOf(hdc);
    COLORREF colour = CLR_INVALID;
    if (image && x >= 0 && y >= 0 && x < image->width() && y < image->height()) {
        const Pixel p = image->at(x, y);
        colour = RGB(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF);
    }
    return logged(colour, "GetPixel", hdc, x, y);
}

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    // Edges given in either order make the same rectangle, as the system does.
    const Rect r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    return logged(gdi::NewRegion(r), "CreateRectRgn", left, top, right, bottom);
}

int CombineRgn(HRGN hrgnDest, HRGN hrgnSrc1, HRGN hrgnSrc2, int fnCombineMode)
{
    Region* d = gdi::FindRegion(hrgnDest);
    const Region* a = gdi::FindRegion(hrgnSrc1);
    const Region* b = fnCombineMode == RGN_COPY ? a : gdi::FindRegion(hrgnSrc2);
    int result = RGN_ERROR;
    if (d && a && b) {
        switch (fnCombineMode) {
        case RGN_AND:
            *d = a->intersected(*b);
            break;
        case RGN_OR:
            if (d == a)
                *d += *b; // as the outline grows, row by row
            else
                *d = a->united(*b);
            break;
        case RGN_XOR:
            *d = a->xored(*b);
            break;
        case RGN_DIFF:
            *d = a->subtracted(*b);
            break;
        case RGN_COPY:
            *d = *a;
            break;
        default:
            d = nullptr;
            break;
        }
        if (d)
            result = kindOf(*d);
    }
    return logged(result, "CombineRgn", hrgnDest, hrgnSrc1, hrgnSrc2, fnCombineMode);
}

BOOL DeleteObject(HRGN hObject)
{
    return logged(BOOL{gdi::DeleteRegion(hObject) ? 1 : 0}, "DeleteObject", hObject);
}

BOOL Shell_NotifyIconA(UINT dwMessage, void* lpData)
{
    const auto* bytes = static_cast<const std::uint8_t*>(lpData);
    if (probe) [[unlikely]] {
        const std::int64_t message = dwMessage;
        probe->called("Shell_NotifyIconA", {&message, 1}, {bytes, bytes ? NOTIFYICONDATA_SIZE : 0}, 0);
    }
    if (!bytes || readU32(bytes) < NOTIFYICONDATA_SIZE)
        return 0;

    backend::NotifyIcon icon;
    icon.hWnd = readU32(bytes + 4);
    icon.uID = readU32(bytes + 8);
    icon.uFlags = readU32(bytes + 12);
    icon.uCallbackMessage = readU32(bytes + 16);
    icon.hIcon = readU32(bytes + 20);
    icon.tip = FromAnsi(std::string_view(reinterpret_cast<const char*>(bytes + 24), 64));
    return succeeded(shell::Icons().notify(dwMessage, icon));
}

} // namespace platform
