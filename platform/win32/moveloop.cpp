// Moving a window with the mouse, as a press on its caption bar would: the
// point that was pressed stays under the pointer until the button is let go.
#include "window.h"

#include <windowsx.h>

namespace platform::win32 {

namespace {

// How often a move of the window looks whether a button is still held,
// when no input comes.
constexpr DWORD ButtonCheckMs = 50;

// Whether a mouse button is down now, as the hardware has it, not as the
// messages read so far say: the release may be on its way, or never come.
bool mouseButtonHeld()
{
    for (int button : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2})
        if (GetAsyncKeyState(button) < 0)
            return true;
    return false;
}

bool isButtonUp(UINT msg)
{
    return msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP || msg == WM_XBUTTONUP ||
           msg == WM_NCLBUTTONUP || msg == WM_NCRBUTTONUP || msg == WM_NCMBUTTONUP || msg == WM_NCXBUTTONUP;
}

} // namespace

void FormWindow::moveWithMouse()
{
    // A press already over moves nothing: a quick tap's release can come
    // before the move would start.
    if (closed_ || !mouseButtonHeld())
        return;
    followPointer();
}

// The window follows the pointer from where the button was pressed until it
// is let go, by a loop of the backend's own rather than the system's: where
// the window manager runs the system's move (Wine asks it to), a move that
// starts after a quick click's release follows a pointer with no button
// held until the next click. This loop ends once no button is held, whether
// or not the release reaches the window, and on Escape, which puts the
// window back, as the system's does.
void FormWindow::followPointer()
{
    const DWORD pressed = GetMessagePos();
    const POINT start{GET_X_LPARAM(pressed), GET_Y_LPARAM(pressed)};
    RECT from;
    GetWindowRect(hwnd_, &from);
    SetCapture(hwnd_);
    following_ = true;
    while (!closed_ && GetCapture() == hwnd_ && mouseButtonHeld()) {
        MSG msg;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Woken by input, or to look at the buttons again.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, ButtonCheckMs, QS_ALLINPUT);
            continue;
        }
        if (msg.message == WM_QUIT) {
            PostQuitMessage(int(msg.wParam));
            break;
        }
        if (msg.message == WM_MOUSEMOVE && msg.hwnd == hwnd_) {
            SetWindowPos(hwnd_, nullptr, from.left + msg.pt.x - start.x, from.top + msg.pt.y - start.y, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            continue;
        }
        if (isButtonUp(msg.message))
            break;
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
            SetWindowPos(hwnd_, nullptr, from.left, from.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    following_ = false;
    if (hwnd_ && GetCapture() == hwnd_)
        ReleaseCapture();
}

} // namespace platform::win32
