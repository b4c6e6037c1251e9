// The ten system calls the clock makes, with the constants it passes.
// Every call is told to the run time's probe (probe.h), where a test set
// one, before the backend carries it out, so tests can watch them while the
// real backend runs.
#pragma once

#include "messages.h"
#include "types.h"

#include <cstdint>

namespace platform {

using HWND = Handle;
using HICON = Handle;
using HRGN = Handle;
using HDC = Handle;
using BOOL = std::int32_t;
using UINT = std::uint32_t;
using WPARAM = std::uint32_t;
using LPARAM = std::int32_t;
using LRESULT = std::int32_t;
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(int r, int g, int b)
{
    return ColourOf(r, g, b);
}

// SetWindowPos
inline constexpr HWND HWND_TOPMOST = static_cast<HWND>(-1);
inline constexpr HWND HWND_NOTOPMOST = static_cast<HWND>(-2);
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;

// Regions
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// user32
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw);
BOOL SetForegroundWindow(HWND hWnd);
BOOL ReleaseCapture();
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// gdi32
COLORREF GetPixel(HDC hdc, int x, int y);
HRGN CreateRectRgn(int left, int top, int right, int bottom);
int CombineRgn(HRGN hrgnDest, HRGN hrgnSrc1, HRGN hrgnSrc2, int fnCombineMode);
BOOL DeleteObject(HRGN hObject);

// shell32: lpData points at the 88-byte record, little-endian
BOOL Shell_NotifyIconA(UINT dwMessage, void* lpData);

} // namespace platform
