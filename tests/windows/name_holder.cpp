// Holds a name in the session as the clock holds its own, with no window to
// answer a later start: what another program may do with the clock's name.
//   name_holder.exe NAME
// Says "held" once it holds it, and holds it until its input ends.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string name = argv[1];
    HANDLE held = CreateMutexW(nullptr, FALSE, (L"Local\\" + std::wstring(name.begin(), name.end())).c_str());
    if (!held)
        return 1;
    std::puts("held");
    std::fflush(stdout);
    char rest[64];
    while (std::fgets(rest, sizeof rest, stdin)) {
    }
    CloseHandle(held);
    return 0;
}
