// The program's few words to its user. It is a GUI program, with no
// console of its own: typed at a command prompt, its standard output and
// error go nowhere unless they were redirected. Those it has nowhere to
// send are joined to the console of the program that started it, where
// there is one; else the text is shown in a message box.
#include "win32.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

namespace platform::win32 {

namespace {

// A handle the program was given, to a file, a pipe or a console.
bool usable(HANDLE h)
{
    return h && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

// The console of the program that started this one, joined once; false
// where there is none (started from Explorer, or by a program with no
// console). Wine joins a GUI program to its parent's console itself.
bool parentConsole()
{
    static const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED;
    return attached;
}

// A stream of the C run time's on that console, for text: the standard
// ones of a program that had no handle for them cannot be reopened there
// everywhere (Wine's freopen of CONOUT$ fails).
std::FILE* onConsole()
{
    HANDLE h = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_TEXT);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "w");
    if (!stream)
        _close(fd);
    return stream;
}

std::string utf8(const wchar_t* wide, int length)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide, length, out.data(), n, nullptr, nullptr);
    return out;
}

} // namespace

std::string cannot(const std::string& what, DWORD error)
{
    std::string text = "cannot " + what;
    wchar_t* words = nullptr;
    const DWORD n = error ? FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                               FORMAT_MESSAGE_IGNORE_INSERTS,
                                           nullptr, error, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr)
                          : 0;
    if (n) {
        std::string said = utf8(words, int(n));
        while (!said.empty() &&
               (said.back() == '\n' || said.back() == '\r' || said.back() == '.' || said.back() == ' '))
            said.pop_back();
        text += ": " + said;
    }
    if (words)
        LocalFree(words);
    if (error)
        text += " (error " + std::to_string(error) + ")";
    return text;
}

} // namespace platform::win32

namespace platform::backend {

std::FILE* standardStream(bool error)
{
    // Given a file, a pipe or a console: as any command's.
    if (win32::usable(GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE)))
        return error ? stderr : stdout;
    static std::FILE* console[2] = {nullptr, nullptr};
    if (!console[error] && win32::parentConsole())
        console[error] = win32::onConsole();
    return console[error];
}

void showMessage(const std::string& title, const std::string& text, bool error)
{
    // Where no box can be shown either (no display), nothing is: the exit
    // status still tells.
    MessageBoxW(nullptr, win32::widen(text).c_str(), win32::widen(title).c_str(),
                MB_OK | MB_SETFOREGROUND | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

} // namespace platform::backend
