// How a backend hands events to the forms. Every entry point here checks
// that the program has not ended, so nothing runs after End.
#pragma once

#include "form.h"

#include <cstdint>

namespace platform::events {

Form* FormOf(Handle hWnd);

// The window procedure: WM_MOUSEMOVE becomes the MouseMove event, with X
// the low 16 bits of lParam in the form's units; WM_NCLBUTTONDOWN with
// HTCAPTION runs the move loop.
std::int32_t WindowProc(Handle hWnd, std::uint32_t msg, std::uint32_t wParam, std::int32_t lParam);

// A press at a pixel of the client area; labels under it take it first.
void MouseDown(Form& form, Integer button, Integer shift, int x, int y);
void MouseMove(Form& form, Integer button, Integer shift, int x, int y);
void Timer(platform::Timer& timer);
void Click(Menu& item);
void Click(CommandButton& button);
// The window manager, a signal or the session asks the form to close.
void Close(Form& form);

} // namespace platform::events
