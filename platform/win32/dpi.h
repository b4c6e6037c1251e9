// The screen's density on every Windows the program runs on (dpi.cpp says
// which functions of later systems stand behind each).
#pragma once

#include "win32.h"

namespace platform::win32 {

// Per-monitor aware where the system can be, else aware of the system's
// density; a program whose manifest says so already stays as it is.
void makeProcessDpiAware();

UINT systemDpi(); // the dots to the inch of the whole desktop
UINT dpiOf(HWND hwnd); // of the monitor the window is on, where the system knows it
// The frame a client area of rect needs at that density, as AdjustWindowRectEx.
bool adjustWindowRect(RECT& rect, DWORD style, DWORD exStyle, UINT dpi);
int systemMetric(int index, UINT dpi); // GetSystemMetrics at that density

// The functions of later Windows that stand behind those above, as the
// system was found to have them (dpi.cpp): each null where it has not, as
// all are on Windows 7, or on a system a test makes of it.
struct LaterFunctions {
    BOOL(WINAPI* setProcessDpiAwarenessContext)(HANDLE) = nullptr;
    HRESULT(WINAPI* setProcessDpiAwareness)(int) = nullptr;
    UINT(WINAPI* getDpiForWindow)(HWND) = nullptr;
    HRESULT(WINAPI* getDpiForMonitor)(HMONITOR, int, UINT*, UINT*) = nullptr;
    BOOL(WINAPI* adjustWindowRectExForDpi)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
    int(WINAPI* getSystemMetricsForDpi)(int, UINT) = nullptr;
};
LaterFunctions& later();

} // namespace platform::win32
