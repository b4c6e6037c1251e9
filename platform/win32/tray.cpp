// The notification area of Windows' own shell. The run time's record is
// handed to Shell_NotifyIconA as the native NOTIFYICONDATAA, with the
// window's and the icon's native handles. The shell's reports come back
// under a message of the backend's own and reach the window procedure as
// the record's callback message with the mouse message in lParam, as they
// would if the shell had sent that message itself: real moves of the mouse
// over a window on a dense screen have their coordinates scaled on the way,
// and the shell's codes must not be.
#include "win32.h"

#include "../events.h"

#include <algorithm>
#include <map>
#include <utility>

namespace platform::win32 {

namespace {

struct Icon {
    backend::NotifyIcon record;   // as the shell has it after every change
    NOTIFYICONDATAA native{};
};

using Key = std::pair<Handle, std::uint32_t>;

std::map<Key, Icon>& icons()
{
    static std::map<Key, Icon> table;
    return table;
}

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
    return GetSystemMetricsForDpi(SM_CXSMICON, GetDpiForWindow(hwnd));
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

void trayNotified(Handle hWnd, WPARAM wParam, LPARAM lParam)
{
    auto it = icons().find({hWnd, std::uint32_t(wParam)});
    if (it == icons().end() || !(it->second.record.uFlags & NIF_MESSAGE))
        return;
    const backend::NotifyIcon record = it->second.record;   // the handler may delete the icon
    events::WindowProc(hWnd, record.uCallbackMessage, record.uID, std::int32_t(LOWORD(lParam)));
}

UINT taskbarCreatedMessage()
{
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

void trayRecreated()
{
    for (auto& [key, icon] : icons())
        Shell_NotifyIconA(NIM_ADD, &icon.native);
}

const NOTIFYICONDATAA* nativeTrayRecord(Handle hWnd, std::uint32_t uID)
{
    auto it = icons().find({hWnd, uID});
    return it == icons().end() ? nullptr : &it->second.native;
}

const backend::NotifyIcon* trayRecord(Handle hWnd, std::uint32_t uID)
{
    auto it = icons().find({hWnd, uID});
    return it == icons().end() ? nullptr : &it->second.record;
}

} // namespace platform::win32

namespace platform::backend {

bool notifyIcon(std::uint32_t message, const NotifyIcon& data)
{
    HWND hwnd = win32::nativeOf(data.hWnd);
    const win32::Key key{data.hWnd, data.uID};
    auto it = win32::icons().find(key);
    switch (message) {
    case NIM_ADD: {
        if (!hwnd)
            return false;
        NOTIFYICONDATAA native = win32::nativeFor(data, hwnd);
        if (!Shell_NotifyIconA(NIM_ADD, &native))
            return false;
        NotifyIcon record = data;
        if (!(data.uFlags & NIF_MESSAGE)) record.uCallbackMessage = 0;
        if (!(data.uFlags & NIF_ICON)) record.hIcon = 0;
        if (!(data.uFlags & NIF_TIP)) record.tip.clear();
        win32::icons()[key] = {record, native};
        return true;
    }
    case NIM_MODIFY: {
        if (!hwnd || it == win32::icons().end())
            return false;
        NOTIFYICONDATAA native = win32::nativeFor(data, hwnd);
        if (!Shell_NotifyIconA(NIM_MODIFY, &native))
            return false;
        // What the shell keeps: the fields the flags name, changed.
        win32::Icon& icon = it->second;
        icon.record.uFlags |= data.uFlags;
        icon.native.uFlags |= native.uFlags;
        if (data.uFlags & NIF_MESSAGE) icon.record.uCallbackMessage = data.uCallbackMessage;
        if (data.uFlags & NIF_ICON) icon.record.hIcon = data.hIcon, icon.native.hIcon = native.hIcon;
        if (data.uFlags & NIF_TIP) icon.record.tip = data.tip, std::copy(std::begin(native.szTip), std::end(native.szTip), icon.native.szTip);
        return true;
    }
    case NIM_DELETE: {
        if (it == win32::icons().end())
            return false;
        NOTIFYICONDATAA native{};
        native.cbSize = sizeof native;
        native.hWnd = it->second.native.hWnd;
        native.uID = data.uID;
        win32::icons().erase(it);
        return Shell_NotifyIconA(NIM_DELETE, &native) != FALSE;
    }
    default:
        return false;
    }
}

void removeIconsOf(Handle hWnd)
{
    for (auto it = win32::icons().begin(); it != win32::icons().end();) {
        if (it->first.first == hWnd) {
            Shell_NotifyIconA(NIM_DELETE, &it->second.native);
            it = win32::icons().erase(it);
        } else {
            ++it;
        }
    }
}

std::size_t trayIcons()
{
    return win32::icons().size();
}

} // namespace platform::backend
