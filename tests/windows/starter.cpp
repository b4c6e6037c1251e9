// Starts a program as Windows starts a GUI program for the user: from a
// command prompt, in that prompt's console, with no standard handles of its
// own; after --no-console, as Explorer does, with no console at all. Waits
// for it, and ends with its status.
//   starter.exe [--no-console] PROGRAM [ARGUMENT ...]
#include <windows.h>

#include <cwchar>

namespace {

// The command line past its first word.
wchar_t* rest(wchar_t* line)
{
    if (*line == L'"') {
        for (++line; *line && *line != L'"'; ++line) {
        }
        if (*line)
            ++line;
    } else {
        while (*line && *line != L' ')
            ++line;
    }
    while (*line == L' ')
        ++line;
    return line;
}

} // namespace

int main()
{
    wchar_t* line = rest(GetCommandLineW());
    DWORD flags = 0;
    if (std::wcsncmp(line, L"--no-console ", 13) == 0) {
        line = rest(line);
        FreeConsole();
        flags = DETACHED_PROCESS;
    }
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES; // and none given
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, flags, nullptr, nullptr, &start, &started))
        return 125;
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD status = 125;
    GetExitCodeProcess(started.hProcess, &status);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return int(status);
}
