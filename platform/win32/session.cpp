// One clock a desktop session on Windows. A mutex named in the session's
// own namespace says whether one runs: the system makes it once, so of two
// programs started at the same instant exactly one is the first. A later
// start finds the first one's window for the purpose and posts it a message
// registered under the program's name, lets it take the foreground the
// user's start gave this one, and ends.
#include "win32.h"

namespace platform::win32 {

namespace {

constexpr wchar_t ListenerClass[] = L"MirvaleSession";
// The first start makes its window just after the mutex: a second start an
// instant later may look before it is there.
constexpr int FindTries = 100;
constexpr DWORD FindStepMs = 20;

struct Holder {
    HANDLE mutex = nullptr; // held until the run ends (letSessionGo)
    HWND listener = nullptr;
    UINT startedAgain = 0;
    std::function<void()> run;
};

Holder& holder()
{
    static Holder held;
    return held;
}

LRESULT CALLBACK listen(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != 0 && msg == holder().startedAgain) {
        if (holder().run)
            backend::post(holder().run);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A message-only window, named for the program: found by its class and
// name, and by nothing that looks for windows to show.
HWND makeListener(const std::wstring& name)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = listen;
    wc.hInstance = instance();
    wc.lpszClassName = ListenerClass;
    RegisterClassW(&wc);
    return CreateWindowExW(0, ListenerClass, name.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance(), nullptr);
}

HWND findListener(const std::wstring& name)
{
    for (int i = 0; i < FindTries; ++i) {
        if (HWND found = FindWindowExW(HWND_MESSAGE, nullptr, ListenerClass, name.c_str()))
            return found;
        Sleep(FindStepMs);
    }
    return nullptr;
}

} // namespace

// The run is over: a later start, in this process too, may be the one.
void letSessionGo()
{
    Holder& held = holder();
    if (held.listener)
        DestroyWindow(held.listener);
    if (held.mutex)
        CloseHandle(held.mutex);
    held = {};
}

} // namespace platform::win32

namespace platform::backend {

SessionClaim claimSession(const std::string& name, std::function<void()> startedAgain)
{
    using namespace win32;
    const std::wstring wide = widen(name);
    const UINT message = RegisterWindowMessageW((wide + L".StartedAgain").c_str());
    HANDLE mutex = CreateMutexW(nullptr, FALSE, (L"Local\\" + wide).c_str());
    if (!mutex)
        return SessionClaim::Unknown;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
        holder() = {mutex, makeListener(wide), message, std::move(startedAgain)};
        return SessionClaim::Claimed;
    }
    CloseHandle(mutex);
    if (HWND first = findListener(wide)) {
        DWORD process = 0;
        GetWindowThreadProcessId(first, &process);
        AllowSetForegroundWindow(process);
        PostMessageW(first, message, 0, 0);
    }
    return SessionClaim::Taken;
}

} // namespace platform::backend
