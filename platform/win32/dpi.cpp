// The screen's density, as each Windows from 7 on can tell it: per monitor
// where the system knows one (Windows 8.1 and later), else the system's one
// density. The backend is built for Windows 7, so a function only later
// systems have cannot be called by name: the loader would refuse the whole
// program there. Each is looked up here, at run time, and nowhere else:
//
//   function                        from                     used by
//   SetProcessDpiAwarenessContext   user32, Windows 10 1703  makeProcessDpiAware (app.cpp: open)
//   SetProcessDpiAwareness          shcore, Windows 8.1      makeProcessDpiAware, where the above is missing
//   GetDpiForWindow                 user32, Windows 10 1607  dpiOf (window.cpp: scale, fitClientArea; tray.cpp)
//   GetDpiForMonitor                shcore, Windows 8.1      dpiOf, where the above is missing
//   AdjustWindowRectExForDpi        user32, Windows 10 1607  adjustWindowRect (window.cpp: fitClientArea)
//   GetSystemMetricsForDpi          user32, Windows 10 1607  systemMetric (tray.cpp: the icon's size)
//
// Where none is there, the system's density (GetDeviceCaps LOGPIXELSX) and
// the manifest's dpiAware stand in.
#include "dpi.h"

namespace platform::win32 {

namespace {

// The documented values, which the headers for Windows 7 do not define.
const HANDLE PerMonitorAwareV2 = reinterpret_cast<HANDLE>(-4); // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
constexpr int ProcessPerMonitorDpiAware = 2; // PROCESS_PER_MONITOR_DPI_AWARE
constexpr int EffectiveDpi = 0; // MDT_EFFECTIVE_DPI

template <typename F>
void find(HMODULE module, const char* name, F& into)
{
    into = module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

LaterFunctions lookUp()
{
    LaterFunctions f;
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    find(user32, "SetProcessDpiAwarenessContext", f.setProcessDpiAwarenessContext);
    find(user32, "GetDpiForWindow", f.getDpiForWindow);
    find(user32, "AdjustWindowRectExForDpi", f.adjustWindowRectExForDpi);
    find(user32, "GetSystemMetricsForDpi", f.getSystemMetricsForDpi);
    // Only from the system's own folder, never one a file beside the
    // program could stand in for; there is none before Windows 8.1.
    HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    find(shcore, "SetProcessDpiAwareness", f.setProcessDpiAwareness);
    find(shcore, "GetDpiForMonitor", f.getDpiForMonitor);
    return f;
}

} // namespace

LaterFunctions& later()
{
    static LaterFunctions found = lookUp();
    return found;
}

void makeProcessDpiAware()
{
    // Each fails where the manifest has made the choice already, which then
    // stands: an awareness once set is never changed.
    const LaterFunctions& f = later();
    if (f.setProcessDpiAwarenessContext)
        f.setProcessDpiAwarenessContext(PerMonitorAwareV2);
    else if (f.setProcessDpiAwareness)
        f.setProcessDpiAwareness(ProcessPerMonitorDpiAware);
    else
        SetProcessDPIAware();
}

UINT systemDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? UINT(dpi) : 96;
}

UINT dpiOf(HWND hwnd)
{
    const LaterFunctions& f = later();
    if (hwnd && f.getDpiForWindow)
        if (const UINT dpi = f.getDpiForWindow(hwnd))
            return dpi;
    if (hwnd && f.getDpiForMonitor) {
        UINT x = 0, y = 0;
        if (SUCCEEDED(f.getDpiForMonitor(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), EffectiveDpi, &x, &y)) && x)
            return x;
    }
    return systemDpi();
}

bool adjustWindowRect(RECT& rect, DWORD style, DWORD exStyle, UINT dpi)
{
    const LaterFunctions& f = later();
    if (f.adjustWindowRectExForDpi)
        return f.adjustWindowRectExForDpi(&rect, style, FALSE, exStyle, dpi) != FALSE;
    return AdjustWindowRectEx(&rect, style, FALSE, exStyle) != FALSE;
}

int systemMetric(int index, UINT dpi)
{
    const LaterFunctions& f = later();
    if (f.getSystemMetricsForDpi)
        return f.getSystemMetricsForDpi(index, dpi);
    return MulDiv(GetSystemMetrics(index), int(dpi), int(systemDpi()));
}

} // namespace platform::win32
