// Reports a right press on the clock's notification-area icon to the clock
// window, as the shell does (the icon's callback message, 512, with the
// icon's identifier and the mouse message), a number of times, each sent
// and waited for: what any program can send it. Ends with status 0 when
// every report was answered within two seconds, 1 when the clock's window
// is not there, 2 when a report was not answered in time.
//   tray_report.exe [COUNT]
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 1;
    HWND clock = FindWindowW(nullptr, L"Form1");
    if (!clock)
        return 1;
    constexpr UINT CallbackMessage = WM_MOUSEMOVE;
    constexpr WPARAM IconId = 1;
    for (int i = 0; i < count; ++i) {
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(clock, CallbackMessage, IconId, WM_RBUTTONDOWN, SMTO_NORMAL, 2000, &result))
            return 2;
    }
    return 0;
}
