// The monitors, and a window kept on them as they change.
#include "window.h"

#include "../screens.h"

namespace platform::win32 {

namespace {

// The timer a window keeps for itself to look at the screens once their
// change has settled.
constexpr UINT_PTR ScreensSettledTimer = 1;

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        const RECT& r = info.rcMonitor;
        reinterpret_cast<std::vector<Rect>*>(list)->push_back({r.left, r.top, r.right, r.bottom});
    }
    return TRUE;
}

} // namespace

std::vector<Rect> screens()
{
    std::vector<Rect> list;
    EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&list));
    return list;
}

void FormWindow::keepOnScreens()
{
    if (closed_ || !IsWindowVisible(hwnd_) || IsIconic(hwnd_))
        return;
    // What must be seen: the frame, or for a window cut to a shape, the
    // shape's bounds (the clock's dial, not its cut-away corners).
    RECT frame;
    GetWindowRect(hwnd_, &frame);
    Rect shown{frame.left, frame.top, frame.right, frame.bottom};
    RECT box;
    const int kind = shape_ ? GetWindowRgnBox(hwnd_, &box) : ERROR;
    if (kind != ERROR && kind != NULLREGION)
        shown = {frame.left + box.left, frame.top + box.top, frame.left + box.right, frame.top + box.bottom};
    if (const std::optional<Point> by = MoveOntoScreen(shown, screens()))
        SetWindowPos(hwnd_, nullptr, frame.left + by->x, frame.top + by->y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A change comes as several messages, and the system may move windows of
// its own accord meanwhile: the window looks once it has settled.
void FormWindow::screensChanging()
{
    SetTimer(hwnd_, ScreensSettledTimer, ScreensSettleMs, nullptr);
}

std::optional<LRESULT> FormWindow::timerFired(WPARAM timer)
{
    if (timer != ScreensSettledTimer)
        return std::nullopt;
    KillTimer(hwnd_, ScreensSettledTimer);
    keepOnScreens();
    return 0;
}

} // namespace platform::win32
