// One clock a desktop session on Windows. A mutex named in the session's
// own namespace says whether one runs: the system makes it once, so of two
// programs started at the same instant exactly one is the first. A later
// start finds the first one's window for the purpose and sends it a message
// registered under the program's name, which the first acknowledges; lets
// it take the foreground the user's start gave this one, and ends. A start
// that gets no acknowledgement says so and fails: another program holds
// the name, or the first is stopped or hung.
#include "win32.h"

#include "../seam/runtime.h"

namespace platform::win32 {

namespace {

constexpr wchar_t ListenerClass[] = L"MirvaleSession";
// The first start makes its window just after the mutex: a second start an
// instant later may look before it is there.
constexpr int FindTries = 100;
constexpr DWORD FindStepMs = 20;
// The first answers as soon as its thread takes messages, which it may
// begin to only once its clock is up.
constexpr UINT AnswerWithinMs = 5000;
// The first's answer: what no window answers a message it does not know.
constexpr LRESULT Acknowledged = 0x4D31;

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
        return Acknowledged;
    }
    // Nobody's to close: it goes with the claim (letSessionGo).
    if (msg == WM_CLOSE)
        return 0;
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

// The first start told, and letting it take the foreground; whether it
// acknowledged that.
bool toldTheFirst(const std::wstring& name, UINT message)
{
    HWND first = findListener(name);
    if (!first)
        return false;
    DWORD process = 0;
    GetWindowThreadProcessId(first, &process);
    AllowSetForegroundWindow(process);
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(first, message, 0, 0, SMTO_NORMAL, AnswerWithinMs, &answer) && answer == Acknowledged;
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
    // A second look where the first did not answer: it may have ended
    // meanwhile, and the name be free.
    for (int look = 0; look < 2; ++look) {
        HANDLE mutex = CreateMutexW(nullptr, FALSE, (L"Local\\" + wide).c_str());
        if (!mutex)
            return SessionClaim::Unknown;
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            holder() = {mutex, makeListener(wide), message, std::move(startedAgain)};
            return SessionClaim::Claimed;
        }
        CloseHandle(mutex);
        if (look == 0 && toldTheFirst(wide, message))
            return SessionClaim::Taken;
    }
    Fail("another clock holds this session and does not answer");
    return SessionClaim::Taken;
}

} // namespace platform::backend
