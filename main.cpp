// Mirvale, a small round clock for the desktop.
#include "forms/frmMain.h"
#include "platform/application.h"

int main(int argc, char** argv)
{
    return platform::Run(argc, argv, frmMain);
}
