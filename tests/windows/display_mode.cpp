// Changes the display's resolution as Windows' display settings do, through
// the system, which tells every window of the change:
//   display_mode.exe WIDTH HEIGHT
// Ends with 0 where the system made the change, else with its answer's
// code.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = DWORD(std::atoi(argv[1]));
    mode.dmPelsHeight = DWORD(std::atoi(argv[2]));
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    const LONG answer = ChangeDisplaySettingsExW(nullptr, &mode, nullptr, 0, nullptr);
    return answer == DISP_CHANGE_SUCCESSFUL ? 0 : 100 - int(answer);
}
