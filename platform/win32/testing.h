// Seams for tests of what only the Win32 backend has: the native window,
// the region the system cuts it by, the record the shell was handed, and
// the shell's own messages.
#pragma once

#include "../testing.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::testing {

// The native window of a form, as a number.
std::uintptr_t NativeWindow(Form& form);

// The region the system has for the window, in device pixels.
std::vector<Rect> NativeShape(Form& form);

// The native record the shell was last handed for an icon: its fields as
// NOTIFYICONDATAA has them on this system.
struct NativeTrayRecord {
    std::uint32_t cbSize = 0;
    std::uintptr_t hWnd = 0;
    std::uint32_t uID = 0, uFlags = 0, uCallbackMessage = 0;
    std::uintptr_t hIcon = 0;
    std::string szTip; // the bytes up to the NUL
};
std::optional<NativeTrayRecord> NativeTrayRecordOf(Handle hWnd, std::uint32_t uID);

// What the shell does: a report about the mouse over an icon, posted to its
// window as the native callback; the broadcast of a shell that started again.
void PostTrayReport(Handle hWnd, std::uint32_t uID, std::uint32_t mouseMessage);
void BroadcastTaskbarCreated();

// The native window's frame on the desktop, in device pixels; moving it as
// the user or the system would; the monitors; what the system sends to
// every window when the screens change.
Rect NativeFrame(Form& form);
void MoveNativeWindow(Form& form, int left, int top);
std::vector<Rect> NativeScreens();
void BroadcastDisplayChange();
// Minimised by someone else than the program (another program, the shell,
// or under Wine the window manager); whether the native window is.
void MinimiseNatively(Form& form);
bool NativeMinimised(Form& form);

// What another program may do with the session's name: hold it (a program
// that is no clock), let it go, and ask the running clock's window for the
// purpose to close.
std::uintptr_t HoldSessionName(const std::string& name);
void LetSessionNameGo(std::uintptr_t held);
void AskSessionWindowToClose(const std::string& name);

// The next step of making a window of this kind fails, as the system
// refuses one when it is out of memory or of window handles.
enum class WindowStep { WindowClass, Window, Shape };
void RefuseNext(WindowStep step);

// Without the functions Windows after 7 added (per-monitor density and the
// like), as the program runs on Windows 7: from before the run time starts.
void ActAsWindows7(bool on);

// Windows shown as Windows shows them, under Wine too: a window of the
// desktop without being activated.
void ShowAsOnWindows(bool on);

} // namespace platform::testing
