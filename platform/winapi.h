// The ten system calls the clock makes, with the constants it passes.
// Every call is recorded in the call log (calllog.h) before the backend
// carries it out, so tests can watch them while the real backend runs.
#pragma once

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

constexpr COLORREF RGB(int r, int g, int b) { return ColourOf(r, g, b); }

// SetWindowPos
inline constexpr HWND HWND_TOPMOST = static_cast<HWND>(-1);
inline constexpr HWND HWND_NOTOPMOST = static_cast<HWND>(-2);
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;

// Window messages
inline constexpr UINT WM_MOUSEMOVE = 0x0200;      // 512
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;    // 513
inline constexpr UINT WM_LBUTTONUP = 0x0202;      // 514
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;  // 515
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;    // 516
inline constexpr UINT WM_RBUTTONUP = 0x0205;      // 517
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;  // 518
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;    // 519
inline constexpr UINT WM_MBUTTONUP = 0x0208;      // 520
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr WPARAM HTCAPTION = 2;

// Key state flags in the wParam of mouse messages
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;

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

// Notification-area icon
inline constexpr UINT NIM_ADD = 0;
inline constexpr UINT NIM_MODIFY = 1;
inline constexpr UINT NIM_DELETE = 2;
inline constexpr UINT NIF_MESSAGE = 1;
inline constexpr UINT NIF_ICON = 2;
inline constexpr UINT NIF_TIP = 4;
inline constexpr std::size_t NOTIFYICONDATA_SIZE = 88;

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
