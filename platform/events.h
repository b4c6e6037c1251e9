// The events the run time raises itself: the window procedure a system
// call sends messages to, and a timer's tick. What a backend hands the
// forms is declared in seam/runtime.h and defined with these (events.cpp).
#pragma once

#include "types.h"

#include <cstdint>

namespace platform {
class Timer;
}

namespace platform::events {

// The window procedure: WM_MOUSEMOVE becomes the MouseMove event, with X
// the low 16 bits of lParam in the form's units; WM_NCLBUTTONDOWN with
// HTCAPTION runs the move loop.
std::int32_t WindowProc(Handle hWnd, std::uint32_t msg, std::uint32_t wParam, std::int32_t lParam);

// One tick: the Timer event, with what it changes painted before it returns.
void Tick(Timer& timer);

} // namespace platform::events
