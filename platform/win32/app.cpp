// The message loop, timers, posted tasks and ending the program.
#include "win32.h"

#include <commctrl.h>

#include "../clock.h"
#include "../seam/runtime.h"
#include "dpi.h"
#include "window.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>

namespace platform::win32 {

namespace {

HWND messageWindow = nullptr; // where timers fire and posted tasks are run
HWND owner = nullptr;
std::function<void()> onCloseRequest;

std::deque<std::function<void()>>& tasks()
{
    static std::deque<std::function<void()>> queue;
    return queue;
}

struct Armed {
    Timer* timer;
    bool repeat;
};
std::map<UINT_PTR, Armed>& armed()
{
    static std::map<UINT_PTR, Armed> timers;
    return timers;
}
std::map<Timer*, UINT_PTR>& idsOf()
{
    static std::map<Timer*, UINT_PTR> ids;
    return ids;
}

void runTasks()
{
    while (!tasks().empty()) {
        auto task = std::move(tasks().front());
        tasks().pop_front();
        task();
    }
}

void fire(UINT_PTR id)
{
    auto it = armed().find(id);
    if (it == armed().end())
        return;
    Timer* timer = it->second.timer;
    // A system timer fires at every interval; one armed for a single
    // wake-up stops first.
    if (!it->second.repeat) {
        KillTimer(messageWindow, id);
        armed().erase(it);
    }
    events::TimerFired(*timer);
}

LRESULT CALLBACK messageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_TIMER:
        fire(wParam);
        return 0;
    case WM_RUNTASKS:
        runTasks();
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

LRESULT CALLBACK ownerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The system's time or its zone changed: the tick comes at the next
    // whole second of the new time, rather than up to a second late.
    if (msg == WM_TIMECHANGE) {
        events::WallClockChanged();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Why the program cannot have its windows, where it cannot.
std::optional<std::string> makeMessageWindow()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = messageProc;
    wc.hInstance = instance();
    wc.lpszClassName = L"MirvaleMessages";
    RegisterClassW(&wc);
    messageWindow =
        CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance(), nullptr);

    // The hidden owner is a top-level window, never shown: a window it owns
    // has no taskbar button and stays free in the z-order of the others.
    // It hears what the system tells every top-level window.
    WNDCLASSW oc{};
    oc.lpfnWndProc = ownerProc;
    oc.hInstance = instance();
    oc.lpszClassName = L"MirvaleOwner";
    RegisterClassW(&oc);
    owner =
        CreateWindowExW(0, oc.lpszClassName, L"Mirvale", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance(), nullptr);
    if (messageWindow && owner)
        return std::nullopt;
    const DWORD error = GetLastError();
    if (messageWindow)
        DestroyWindow(messageWindow);
    messageWindow = nullptr;
    // Wine makes no window without its display, and says no more.
    return cannot("make a window", error) +
           (underWine() ? "; Wine has no display for it: is DISPLAY set, and an X server running there?" : "");
}

} // namespace

// Tab, Enter and Escape go to a form's buttons as in a dialog.
bool dialogMessage(MSG& msg)
{
    if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST)
        return false;
    HWND top = GetAncestor(msg.hwnd, GA_ROOT);
    return top && windowOf(top) && IsDialogMessageW(top, &msg);
}

HINSTANCE instance()
{
    return GetModuleHandleW(nullptr);
}

HWND hiddenOwner()
{
    return owner;
}

void closeRequested()
{
    if (onCloseRequest)
        onCloseRequest();
}

} // namespace platform::win32

namespace platform::backend {

std::optional<std::string> open(int, char**, std::function<void()> closeRequested)
{
    // The manifest asks for per-monitor awareness; this is for a program
    // started without it (the tests).
    win32::makeProcessDpiAware();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    win32::onCloseRequest = std::move(closeRequested);
    if (!win32::messageWindow)
        if (auto failed = win32::makeMessageWindow())
            return failed;
    win32::registerFaces();
    return std::nullopt;
}

std::string commandLineHelp()
{
    return "";
}

int loop()
{
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!win32::dialogMessage(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return static_cast<int>(msg.wParam);
}

void quit()
{
    // Every window goes at once; the loop, and any loop of the system's
    // own (a menu, a move), ends.
    win32::hideAllWindows();
    PostQuitMessage(0);
}

void post(std::function<void()> task)
{
    win32::tasks().push_back(std::move(task));
    PostMessageW(win32::messageWindow, win32::WM_RUNTASKS, 0, 0);
}

void finish()
{
    win32::runTasks();
    for (auto& [id, timer] : win32::armed())
        KillTimer(win32::messageWindow, id);
    win32::armed().clear();
    win32::idsOf().clear();
    win32::letSessionGo();
}

bool releaseCapture()
{
    return ReleaseCapture() != FALSE;
}

Date localTime()
{
    // As Windows shows it, in the zone it has now. The C run time's
    // localtime reads the zone once, and from TZ where that is set, in a
    // form of its own: a zone name such as America/New_York there means
    // UTC.
    SYSTEMTIME t;
    GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

void startTimer(Timer& timer, int delayMs, bool repeat)
{
    static UINT_PTR next = 1;
    auto [it, fresh] = win32::idsOf().emplace(&timer, 0);
    if (fresh)
        it->second = next++;
    win32::armed()[it->second] = {&timer, repeat};
    SetTimer(win32::messageWindow, it->second, static_cast<UINT>(std::max(delayMs, 1)), nullptr);
}

void stopTimer(Timer& timer)
{
    auto it = win32::idsOf().find(&timer);
    if (it == win32::idsOf().end())
        return;
    KillTimer(win32::messageWindow, it->second);
    win32::armed().erase(it->second);
    win32::idsOf().erase(it);
}

} // namespace platform::backend
