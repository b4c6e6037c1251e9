// The test seams of the Win32 backend.
#include "win32.h"

#include <oleacc.h>

#include "../events.h"
#include "../formcore.h"
#include "../seam/runtime.h"
#include "../shell.h"
#include "../windowtable.h"
#include "dpi.h"
#include "testing.h"
#include "tray.h"
#include "window.h"

#include <chrono>
#include <cmath>
#include <string>

namespace platform::testing {

namespace {

win32::FormWindow* windowOf(Form& form)
{
    return static_cast<win32::FormWindow*>(CoreOf(form).window());
}

// Everything that is due, without waiting: the tests run no loop that the
// program's end would end.
bool pumpMessages()
{
    MSG msg;
    bool any = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        any = true;
        if (msg.message == WM_QUIT)
            continue;
        if (!win32::dialogMessage(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return any;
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
        if (!pumpMessages())
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (Clock::now() < until);
    pumpMessages();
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
    const WPARAM vk = key == Key::Enter      ? VK_RETURN
                      : key == Key::Escape   ? VK_ESCAPE
                      : key == Key::Space    ? VK_SPACE
                      : key == Key::Menu     ? VK_APPS
                      : key == Key::ShiftF10 ? VK_F10
                                             : VK_TAB;
    HWND target = GetFocus();
    if (!target || GetAncestor(target, GA_ROOT) != w->hwnd())
        target = w->hwnd();
    // Shift held as the keyboard has it, for the system to see; F10 is a
    // system key.
    BYTE keys[256] = {};
    const bool shifted = key == Key::ShiftF10 && GetKeyboardState(keys);
    if (shifted) {
        keys[VK_SHIFT] |= 0x80;
        SetKeyboardState(keys);
    }
    const UINT down = vk == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN, up = vk == VK_F10 ? WM_SYSKEYUP : WM_KEYUP;
    // Through the message loop, where the dialog keys are handled.
    PostMessageW(target, down, vk, 1);
    PostMessageW(target, up, vk, LPARAM(0xC0000001));
    ProcessEvents();
    if (shifted) {
        keys[VK_SHIFT] &= 0x7F;
        SetKeyboardState(keys);
    }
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

namespace {

// A client's way in: oleacc's own, as a screen reader takes it.
template <typename F>
F fromOleacc(const char* name)
{
    static const HMODULE oleacc = LoadLibraryW(L"oleacc.dll");
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(oleacc, name)));
}

HRESULT objectFromWindow(HWND hwnd, LONG id, IAccessible** object)
{
    using F = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);
    static const F f = fromOleacc<F>("AccessibleObjectFromWindow");
    return f ? f(hwnd, DWORD(id), __uuidof(IAccessible), reinterpret_cast<void**>(object)) : E_FAIL;
}

std::string roleName(const VARIANT& role)
{
    if (role.vt != VT_I4)
        return "none";
    switch (role.lVal) {
    case ROLE_SYSTEM_CLIENT:
        return "window";
    case ROLE_SYSTEM_DIALOG:
        return "dialog";
    case ROLE_SYSTEM_CLOCK:
        return "clock";
    case ROLE_SYSTEM_STATICTEXT:
        return "static text";
    case ROLE_SYSTEM_GRAPHIC:
        return "graphic";
    case ROLE_SYSTEM_PUSHBUTTON:
        return "push button";
    default:
        return "role " + std::to_string(role.lVal);
    }
}

AccessibleObject read(IAccessible& object, long id, HWND client, double scale)
{
    VARIANT child{};
    child.vt = VT_I4;
    child.lVal = id;
    AccessibleObject out;
    BSTR name = nullptr, value = nullptr;
    object.get_accName(child, &name);
    object.get_accValue(child, &value);
    // The strings are the object's to free; a test lets them go.
    out.name = win32::narrow(name);
    out.value = win32::narrow(value);
    VARIANT role{}, state{};
    object.get_accRole(child, &role);
    object.get_accState(child, &state);
    out.role = roleName(role);
    out.focused = state.vt == VT_I4 && (state.lVal & STATE_SYSTEM_FOCUSED);
    long left = 0, top = 0, width = 0, height = 0;
    object.accLocation(&left, &top, &width, &height, child);
    POINT origin{0, 0};
    ClientToScreen(client, &origin);
    out.place = {int(std::lround((left - origin.x) / scale)), int(std::lround((top - origin.y) / scale)),
                 int(std::lround((left + width - origin.x) / scale)),
                 int(std::lround((top + height - origin.y) / scale))};
    return out;
}

IAccessible* clientObject(HWND hwnd)
{
    IAccessible* object = nullptr;
    return objectFromWindow(hwnd, OBJID_CLIENT, &object) == S_OK ? object : nullptr;
}

} // namespace

std::optional<AccessibleObject> ReadAccessible(Form& form)
{
    win32::FormWindow* w = windowOf(form);
    IAccessible* object = w ? clientObject(w->hwnd()) : nullptr;
    if (!object)
        return std::nullopt;
    AccessibleObject out = read(*object, CHILDID_SELF, w->hwnd(), w->scale());
    long count = 0;
    object->get_accChildCount(&count);
    for (long id = 1; id <= count; ++id)
        out.children.push_back(read(*object, id, w->hwnd(), w->scale()));
    object->Release();
    return out;
}

bool PressAccessible(Form& form, std::size_t child)
{
    win32::FormWindow* w = windowOf(form);
    IAccessible* object = w ? clientObject(w->hwnd()) : nullptr;
    if (!object)
        return false;
    VARIANT id{};
    id.vt = VT_I4;
    id.lVal = long(child) + 1;
    const bool pressed = object->accDoDefaultAction(id) == S_OK;
    object->Release();
    ProcessEvents(50);
    return pressed;
}

std::size_t ShownWindows()
{
    std::size_t n = 0;
    for (Form* form : LoadedForms())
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
    const auto* icon = static_cast<const win32::ShellIcon*>(shell::Icons().peer(hWnd, uID));
    if (!icon)
        return std::nullopt;
    const NOTIFYICONDATAA* n = &icon->native();
    return NativeTrayRecord{n->cbSize,           reinterpret_cast<std::uintptr_t>(n->hWnd),  n->uID,  n->uFlags,
                            n->uCallbackMessage, reinterpret_cast<std::uintptr_t>(n->hIcon), n->szTip};
}

void PostTrayReport(Handle hWnd, std::uint32_t uID, std::uint32_t mouseMessage)
{
    PostMessageW(win32::nativeOf(hWnd), win32::WM_TRAYNOTIFY, uID, mouseMessage);
}

void BroadcastTaskbarCreated()
{
    for (Form* form : LoadedForms())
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
    for (Form* form : LoadedForms())
        if (HWND hwnd = win32::nativeOf(form->hWnd()))
            SendMessageW(hwnd, WM_DISPLAYCHANGE, 32,
                         MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
}

void MinimiseNatively(Form& form)
{
    if (win32::FormWindow* w = windowOf(form))
        ShowWindow(w->hwnd(), SW_MINIMIZE);
}

bool NativeMinimised(Form& form)
{
    win32::FormWindow* w = windowOf(form);
    return w && IsIconic(w->hwnd());
}

std::uintptr_t HoldSessionName(const std::string& name)
{
    return reinterpret_cast<std::uintptr_t>(CreateMutexW(nullptr, FALSE, (L"Local\\" + win32::widen(name)).c_str()));
}

void LetSessionNameGo(std::uintptr_t held)
{
    CloseHandle(reinterpret_cast<HANDLE>(held));
}

void AskSessionWindowToClose(const std::string& name)
{
    if (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, L"MirvaleSession", win32::widen(name).c_str()))
        PostMessageW(w, WM_CLOSE, 0, 0);
}

namespace {

// The system refusing a step once, as it does when it is out of memory or
// of window handles; the step after it is the system's own again.
template <typename R>
R outOfMemory()
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return R{};
}

ATOM WINAPI refuseClass(const WNDCLASSEXW*)
{
    win32::windowSystem().registerClass = RegisterClassExW;
    return outOfMemory<ATOM>();
}

HWND WINAPI refuseWindow(DWORD, LPCWSTR, LPCWSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE, LPVOID)
{
    win32::windowSystem().createWindow = CreateWindowExW;
    return outOfMemory<HWND>();
}

HRGN WINAPI refuseRegion(const XFORM*, DWORD, const RGNDATA*)
{
    win32::windowSystem().createRegion = ExtCreateRegion;
    return outOfMemory<HRGN>();
}

} // namespace

void RefuseNext(WindowStep step)
{
    win32::WindowSystem& system = win32::windowSystem();
    switch (step) {
    case WindowStep::WindowClass:
        system.registerClass = refuseClass;
        break;
    case WindowStep::Window:
        system.createWindow = refuseWindow;
        break;
    case WindowStep::Shape:
        system.createRegion = refuseRegion;
        break;
    }
}

void ActAsWindows7(bool on)
{
    static const win32::LaterFunctions found = win32::later();
    win32::later() = on ? win32::LaterFunctions{} : found;
}

void ShowAsOnWindows(bool on)
{
    win32::windowSystem().showsEveryWindowActive = !on && win32::underWine();
}

} // namespace platform::testing
