// What only the Win32 backend does: the region the system cuts the window
// by, the record the shell is handed, and the shell's reports reaching the
// clock.
#include "fixture.h"

#include "forms/frmMain.h"

TEST_F(RunTimeTest, Placeholder) {}
