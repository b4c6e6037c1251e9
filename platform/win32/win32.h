// Shared pieces of the Win32 backend. The system's headers come first, as
// in every file of this backend: nothing the run time names is one of
// their macros.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include "../seam/backend.h"

#include <string>

namespace platform::win32 {

class FormWindow;

HINSTANCE instance();
// The native window behind a form's window handle, and the other way round.
HWND nativeOf(Handle hWnd);
FormWindow* windowOf(HWND hwnd);

// Messages of the backend's own, to its windows.
inline constexpr UINT WM_TRAYNOTIFY = WM_APP + 1; // the shell's report about an icon
inline constexpr UINT WM_RUNTASKS = WM_APP + 2; // posted tasks are waiting

// A hidden window that owns the forms without a taskbar button of their
// own that are not tool windows, so the shell shows none for them.
HWND hiddenOwner();

// Pictures of the run time as the system shows them, made from their
// pixels: an icon of about the size asked for, a pointer.
HICON iconFor(Handle picture, int size);
HCURSOR cursorFor(Handle picture);

// A GDI font for a form's font at scale device pixels a pixel.
HFONT fontFor(const Font& font, double scale);
// The faces built into the program, registered for this process alone.
void registerFaces();

std::wstring widen(const std::string& utf8);
std::string narrow(const wchar_t* utf16); // to UTF-8, up to its NUL

// Wine says so in ntdll; Windows has no such function.
bool underWine();
// "cannot " what, and why in the system's words, for the user.
std::string cannot(const std::string& what, DWORD error);

// What the shell reported about an icon of a window (tray.cpp).
void trayNotified(Handle hWnd, WPARAM wParam, LPARAM lParam);
// Explorer started again: the icons come back.
void trayRecreated();
UINT taskbarCreatedMessage();

// The one clock of the session lets the session go as its run ends.
void letSessionGo();

// The session asks the program to close (log-off, shut-down).
void closeRequested();

// Every window of the program hidden, as the program ends.
void hideAllWindows();
// A message the loop took, handled as a dialog handles it where it is one
// of a form's keys (Tab, Enter, Escape to its buttons); whether it was.
bool dialogMessage(MSG& msg);

} // namespace platform::win32
