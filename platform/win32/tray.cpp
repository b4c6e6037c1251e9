// The notification area of Windows' own shell. The run time's record is
// handed to Shell_NotifyIconA as the native NOTIFYICONDATAA, with the
// window's and the icon's native handles. The shell's reports come back
// under a message of the backend's own and reach the window procedure as
// the record's callback message with the mouse message in lParam, as they
// would if the shell had sent that message itself: real moves of the mouse
// over a window on a dense screen have their coordinates scaled on the way,
// and the shell's codes must not be.
#include "tray.h"

#include "../seam/runtime.h"
#include "dpi.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace platform::win32 {

namespace {

// The tip in the system's ANSI code page, as the A call takes it.
void copyTip(NOTIFYICONDATAA& native, const std::string& utf8)
{
    const std::wstring wide = widen(utf8);
    std::fill(std::begin(native.szTip), std::end(native.szTip), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), int(wide.size()), native.szTip, int(sizeof native.szTip) - 1, nullptr,
                        nullptr);
}

int smallIconSize(HWND hwnd)
{
    return systemMetric(SM_CXSMICON, dpiOf(hwnd));
}

NOTIFYICONDATAA nativeFor(const backend::NotifyIcon& record, HWND hwnd)
{
    NOTIFYICONDATAA native{};
    native.cbSize = sizeof native;
    native.hWnd = hwnd;
    native.uID = record.uID;
    native.uFlags = record.uFlags & (NIF_MESSAGE | NIF_ICON | NIF_TIP);
    native.uCallbackMessage = WM_TRAYNOTIFY;
    if (record.uFlags & NIF_ICON)
        native.hIcon = iconFor(record.hIcon, smallIconSize(hwnd));
    if (record.uFlags & NIF_TIP)
        copyTip(native, record.tip);
    return native;
}

} // namespace

std::unique_ptr<ShellIcon> ShellIcon::add(const backend::NotifyIcon& icon)
{
    HWND hwnd = nativeOf(icon.hWnd);
    if (!hwnd)
        return nullptr;
    NOTIFYICONDATAA native = nativeFor(icon, hwnd);
    if (!Shell_NotifyIconA(NIM_ADD, &native))
        return nullptr;
    return std::unique_ptr<ShellIcon>(new ShellIcon(native));
}

ShellIcon::ShellIcon(const NOTIFYICONDATAA& native) : native_(native)
{
    all().push_back(this);
}

ShellIcon::~ShellIcon()
{
    std::erase(all(), this);
    NOTIFYICONDATAA gone{};
    gone.cbSize = sizeof gone;
    gone.hWnd = native_.hWnd;
    gone.uID = native_.uID;
    Shell_NotifyIconA(NIM_DELETE, &gone);
}

bool ShellIcon::update(const backend::NotifyIcon& icon)
{
    NOTIFYICONDATAA native = nativeFor(icon, native_.hWnd);
    if (!Shell_NotifyIconA(NIM_MODIFY, &native))
        return false;
    native_ = native;
    return true;
}

void ShellIcon::addAllAgain()
{
    for (ShellIcon* icon : all())
        Shell_NotifyIconA(NIM_ADD, &icon->native_);
}

std::vector<ShellIcon*>& ShellIcon::all()
{
    static std::vector<ShellIcon*> icons;
    return icons;
}

void trayNotified(Handle hWnd, WPARAM wParam, LPARAM lParam)
{
    events::IconActivity(hWnd, std::uint32_t(wParam), {std::uint32_t(LOWORD(lParam))});
}

UINT taskbarCreatedMessage()
{
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

void trayRecreated()
{
    ShellIcon::addAllAgain();
}

} // namespace platform::win32

namespace platform::backend {

std::unique_ptr<IconPeer> makeIconPeer(const NotifyIcon& icon)
{
    return win32::ShellIcon::add(icon);
}

} // namespace platform::backend
