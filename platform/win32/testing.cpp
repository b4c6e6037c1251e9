// The test seams of the Win32 backend.
#include "win32.h"

#include "../events.h"
#include "testing.h"
#include "window.h"

#include <chrono>

namespace platform::win32 {
const NOTIFYICONDATAA* nativeTrayRecord(Handle hWnd, std::uint32_t uID);
const backend::NotifyIcon* trayRecord(Handle hWnd, std::uint32_t uID);
}

namespace platform::testing {

namespace {

win32::FormWindow* windowOf(Form& form)
{
    return static_cast<win32::FormWindow*>(form.window());
}

} // namespace

void StartRunTime(int argc, char** argv)
{
    static bool started = false;
    if (!started)
        started = !backend::open(argc, argv, [] {});
}

void ProcessEvents(int milliseconds)
{
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        if (!win32::pumpMessages())
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (Clock::now() < until);
    win32::pumpMessages();
}

std::optional<TrayIconState> TrayIconOf(Handle hWnd, std::uint32_t uID)
{
    const backend::NotifyIcon* record = win32::trayRecord(hWnd, uID);
    if (!record)
        return std::nullopt;
    return TrayIconState{record->tip, record->hIcon};
}

Form* ActiveForm()
{
    win32::FormWindow* w = win32::windowOf(GetActiveWindow());
    return w && !w->closed() ? &w->form() : nullptr;
}

void PressKey(Form& form, Key key)
{
    win32::FormWindow* w = windowOf(form);
    if (!w)
        return;
    const WPARAM vk = key == Key::Enter ? VK_RETURN : key == Key::Escape ? VK_ESCAPE : key == Key::Space ? VK_SPACE : VK_TAB;
    HWND target = GetFocus();
    if (!target || GetAncestor(target, GA_ROOT) != w->hwnd())
        target = w->hwnd();
    // Through the message loop, where the dialog keys are handled.
    PostMessageW(target, WM_KEYDOWN, vk, 1);
    PostMessageW(target, WM_KEYUP, vk, LPARAM(0xC0000001));
    ProcessEvents();
}

void ClickButton(Form& form, CommandButton& button)
{
    win32::FormWindow* w = windowOf(form);
    if (HWND child = w ? w->buttonOf(button) : nullptr)
        SendMessageW(child, BM_CLICK, 0, 0);
}

void CloseBox(Form& form)
{
    if (win32::FormWindow* w = windowOf(form))
        SendMessageW(w->hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
}

CommandButton* FocusedButton(Form& form)
{
    win32::FormWindow* w = windowOf(form);
    return w ? w->buttonAt(GetFocus()) : nullptr;
}

std::size_t ShownWindows()
{
    std::size_t n = 0;
    for (Form* form : events::LoadedForms())
        n += form->Visible() == True;
    return n;
}

std::uintptr_t NativeWindow(Form& form)
{
    win32::FormWindow* w = windowOf(form);
    return w ? reinterpret_cast<std::uintptr_t>(w->hwnd()) : 0;
}

std::vector<Rect> NativeShape(Form& form)
{
    std::vector<Rect> out;
    if (win32::FormWindow* w = windowOf(form))
        for (const RECT& r : w->shapeRects())
            out.push_back({r.left, r.top, r.right, r.bottom});
    return out;
}

std::optional<NativeTrayRecord> NativeTrayRecordOf(Handle hWnd, std::uint32_t uID)
{
    const NOTIFYICONDATAA* n = win32::nativeTrayRecord(hWnd, uID);
    if (!n)
        return std::nullopt;
    return NativeTrayRecord{n->cbSize, reinterpret_cast<std::uintptr_t>(n->hWnd), n->uID, n->uFlags,
                            n->uCallbackMessage, reinterpret_cast<std::uintptr_t>(n->hIcon), n->szTip};
}

void PostTrayReport(Handle hWnd, std::uint32_t uID, std::uint32_t mouseMessage)
{
    PostMessageW(win32::nativeOf(hWnd), win32::WM_TRAYNOTIFY, uID, mouseMessage);
}

void BroadcastTaskbarCreated()
{
    for (Form* form : events::LoadedForms())
        if (HWND hwnd = win32::nativeOf(form->hWnd()))
            SendMessageW(hwnd, win32::taskbarCreatedMessage(), 0, 0);
}

Rect NativeFrame(Form& form)
{
    RECT r{};
    if (win32::FormWindow* w = windowOf(form))
        GetWindowRect(w->hwnd(), &r);
    return {r.left, r.top, r.right, r.bottom};
}

void MoveNativeWindow(Form& form, int left, int top)
{
    if (win32::FormWindow* w = windowOf(form))
        SetWindowPos(w->hwnd(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::vector<Rect> NativeScreens()
{
    std::vector<Rect> list;
    for (const platform::Rect& r : win32::screens())
        list.push_back({r.left, r.top, r.right, r.bottom});
    return list;
}

void BroadcastDisplayChange()
{
    for (Form* form : events::LoadedForms())
        if (HWND hwnd = win32::nativeOf(form->hWnd()))
            SendMessageW(hwnd, WM_DISPLAYCHANGE, 32, MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
}

void ShowAsOnWindows(bool on)
{
    win32::FormWindow::showAsOnWindows(on);
}

} // namespace platform::testing
