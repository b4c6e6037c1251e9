// How a backend hands events to the forms. Every entry point here checks
// that the program has not ended, so nothing runs after End.
#pragma once

#include "form.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::events {

Form* FormOf(Handle hWnd);
std::vector<Form*> LoadedForms();
// The same, one call each, with no list made: for what runs every time the
// event loop waits.
void ForEachLoadedForm(void (*each)(Form& form));

// The window procedure: WM_MOUSEMOVE becomes the MouseMove event, with X
// the low 16 bits of lParam in the form's units; WM_NCLBUTTONDOWN with
// HTCAPTION runs the move loop.
std::int32_t WindowProc(Handle hWnd, std::uint32_t msg, std::uint32_t wParam, std::int32_t lParam);

// A press at a pixel of the client area; labels under it take it first.
void MouseDown(Form& form, Integer button, Integer shift, int x, int y);
void MouseMove(Form& form, Integer buttons, Integer shift, int x, int y);
// The keyboard's way to a context menu (the Menu key, Shift+F10): the
// right button pressed at the middle of the window's shape, the dial, with
// the menu it opens there rather than at the pointer.
void ContextMenuKey(Form& form);
void Click(Menu& item);
void Click(CommandButton& button);
// The window manager, a signal or the session asks the form to close.
void Close(Form& form);

// The window system cannot do what the program needs (a window, its class,
// its shape): the program ends, and its run with status 1, telling the user
// why; the first reason given is the one told.
void Fail(const std::string& why);
const std::optional<std::string>& Failure();

// A timer's Interval or Enabled changed, or its form was loaded: it is
// armed or stopped.
void TimerChanged(Timer& timer);
// The backend's timer fired: the tick runs, or waits for its time.
void TimerFired(Timer& timer);
// The system's clock or its time zone was changed: the timers kept to the
// wall clock are armed again for its next whole interval.
void WallClockChanged();
// One tick: the Timer event, with what it changes painted before it returns.
void Tick(Timer& timer);
// The event loop is about to wait: what a tick waiting in an event loop of
// its own (a menu) has changed so far is painted as any change is.
void AboutToWait();

} // namespace platform::events
