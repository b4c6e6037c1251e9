#include "window.h"

#include <windowsx.h>

#include "accessible.h"

#include "../seam/runtime.h"
#include "dpi.h"

#include <algorithm>
#include <cmath>

namespace platform::win32 {

namespace {

constexpr wchar_t ClassName[] = L"MirvaleForm";

std::vector<FormWindow*>& windows()
{
    static std::vector<FormWindow*> all;
    return all;
}

struct Styles {
    DWORD style, exStyle;
    HWND owner;
};

// A window with no border is a popup; without a taskbar button it is a
// tool window, which the shell leaves out of the taskbar and of Alt+Tab. A
// dialog keeps its caption and system menu, and is owned by a hidden window
// instead, which takes its taskbar button away without tying it to any
// window of the program.
Styles stylesFor(const backend::WindowStyle& s)
{
    using Border = backend::WindowStyle::Border;
    switch (s.border) {
    case Border::None: {
        // Under Wine, the minimise box lets the window manager's minimising
        // through to the window (as for a dialog, below), which can then be
        // brought back; with no caption, it shows nowhere.
        const DWORD box = underWine() ? WS_MINIMIZEBOX : 0;
        return {WS_POPUP | WS_CLIPCHILDREN | box, s.showInTaskbar ? 0u : DWORD(WS_EX_TOOLWINDOW), nullptr};
    }
    case Border::FixedDialog: {
        DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
        // Wine lets the window manager minimise any dialog (openbox and
        // KWin offer it to each), but passes that on only to a window with
        // a minimise box, and one without it is then lost for good: there
        // it gets the box, and comes back at once (events::WindowStateChanged).
        if (s.minButton || underWine())
            style |= WS_MINIMIZEBOX;
        if (s.maxButton)
            style |= WS_MAXIMIZEBOX;
        return {style, WS_EX_DLGMODALFRAME, s.showInTaskbar ? nullptr : hiddenOwner()};
    }
    case Border::Sizable:
        break;
    }
    return {WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, s.showInTaskbar ? nullptr : hiddenOwner()};
}

Integer buttonsOf(WPARAM keys)
{
    Integer b = 0;
    if (keys & MK_LBUTTON)
        b |= LeftButton;
    if (keys & MK_RBUTTON)
        b |= RightButton;
    if (keys & MK_MBUTTON)
        b |= MiddleButton;
    return b;
}

Integer shiftOf(WPARAM keys)
{
    Integer s = 0;
    if (keys & MK_SHIFT)
        s |= 1;
    if (keys & MK_CONTROL)
        s |= 2;
    if (GetKeyState(VK_MENU) < 0)
        s |= 4;
    return s;
}

Region regionOf(HRGN rgn)
{
    Region out;
    const DWORD size = GetRegionData(rgn, 0, nullptr);
    if (!size)
        return out;
    std::vector<char> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (!GetRegionData(rgn, size, data))
        return out;
    const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
    for (DWORD i = 0; i < data->rdh.nCount; ++i)
        out += Rect{rects[i].left, rects[i].top, rects[i].right, rects[i].bottom};
    return out;
}

// How long after a window has been shown again the window manager's late
// minimising of it is undone.
constexpr ULONGLONG ShowAgainMs = 1000;

} // namespace

WindowSystem& windowSystem()
{
    static WindowSystem system;
    return system;
}

// Corner rounded, and the size with half of what rounding the corner moved
// it.
RECT scaledRect(const Rect& r, double s)
{
    const double x = r.left * s, y = r.top * s;
    const LONG left = std::lround(x), top = std::lround(y);
    return {left, top, left + std::lround(r.width() * s + (x - left) / 2),
            top + std::lround(r.height() * s + (y - top) / 2)};
}

bool underWine()
{
    static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

void hideAllWindows()
{
    for (FormWindow* w : windows())
        ShowWindow(w->hwnd(), SW_HIDE);
}

FormWindow* windowOf(HWND hwnd)
{
    for (FormWindow* w : windows())
        if (w->hwnd() == hwnd)
            return w;
    return nullptr;
}

HWND nativeOf(Handle hWnd)
{
    auto* w = static_cast<FormWindow*>(WindowOf(hWnd));
    return w ? w->hwnd() : nullptr;
}

// Asked for each window: the class registered once stays, and the system
// says so.
bool FormWindow::registerClass()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = ClassName;
    return windowSystem().registerClass(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

FormWindow::FormWindow(Form& form, Handle hWnd, const backend::WindowStyle& style)
    : form_(form), handle_(hWnd), clientWidth_(style.clientWidth), clientHeight_(style.clientHeight),
      activateWhenShown_(style.activateWhenShown)
{
    const Styles s = stylesFor(style);
    // Made as an ordinary window first, so the system chooses where it
    // goes as it does for any new window; then given its own style.
    hwnd_ = windowSystem().createWindow(s.exStyle, ClassName, widen(style.caption).c_str(), WS_OVERLAPPEDWINDOW,
                                        CW_USEDEFAULT, CW_USEDEFAULT, 100, 100, s.owner, nullptr, instance(), this);
    if (!hwnd_)
        return; // createWindow says so, with the system's reason
    SetWindowLongPtrW(hwnd_, GWL_STYLE, LONG_PTR(s.style));
    windows().push_back(this);
    fitClientArea(nullptr);
    if (style.icon) {
        const double k = scale();
        SendMessageW(hwnd_, WM_SETICON, ICON_BIG, LPARAM(iconFor(style.icon, int(std::lround(32 * k)))));
        SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, LPARAM(iconFor(style.icon, int(std::lround(16 * k)))));
    }
    makeImage();
}

FormWindow::~FormWindow()
{
    std::erase(windows(), this);
    if (hwnd_)
        DestroyWindow(hwnd_);
}

double FormWindow::scale() const
{
    return hwnd_ ? dpiOf(hwnd_) / 96.0 : 1.0;
}

// The window's size for its client area at the window's density, where
// the system put it or where the design places the client area.
void FormWindow::fitClientArea(const backend::Placement* placement)
{
    const UINT dpi = dpiOf(hwnd_);
    const double s = dpi / 96.0;
    RECT r{0, 0, LONG(std::lround(clientWidth_ * s)), LONG(std::lround(clientHeight_ * s))};
    const DWORD style = DWORD(GetWindowLongPtrW(hwnd_, GWL_STYLE));
    const DWORD exStyle = DWORD(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE));
    adjustWindowRect(r, style, exStyle, dpi);
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;
    int x = 0, y = 0;
    if (placement && !placement->bySystem) {
        x = int(std::lround(placement->clientLeft * s)) + r.left;
        y = int(std::lround(placement->clientTop * s)) + r.top;
    } else {
        flags |= SWP_NOMOVE;
    }
    SetWindowPos(hwnd_, nullptr, x, y, r.right - r.left, r.bottom - r.top, flags);
}

// An image as large as the client area. Whether a new one was made: its
// pixels are all to be painted.
bool FormWindow::makeImage()
{
    RECT client;
    GetClientRect(hwnd_, &client);
    return image_.fit(std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom));
}

void FormWindow::paint(const Region& device, bool tick)
{
    if (image_.pixels() && !closed_)
        PaintWindow(form_, {image_.pixels(), {0, 0}, scale()}, device, tick);
}

// ---- window operations ----------------------------------------------------

void FormWindow::show(const backend::Placement& placement)
{
    if (closed_)
        return;
    fitClientArea(&placement);
    makeImage();
    ShowWindow(hwnd_, pendingState_ == WindowMinimized   ? SW_SHOWMINIMIZED
                      : pendingState_ == WindowMaximized ? SW_SHOWMAXIMIZED
                                                         : showCommand());
    UpdateWindow(hwnd_);
    accessibleShown(*this);
}

// A window of the desktop comes up without taking the keyboard from the
// window the user types in, where the system lets it (WindowSystem).
int FormWindow::showCommand() const
{
    return activateWhenShown_ || windowSystem().showsEveryWindowActive ? SW_SHOW : SW_SHOWNOACTIVATE;
}

void FormWindow::bringForward()
{
    if (closed_)
        return;
    if (IsIconic(hwnd_))
        restore();
    else if (underWine() && IsWindowVisible(hwnd_) && !restored_)
        showAgain();
    keepOnScreens();
    activate();
}

// The window manager may have hidden the window (to show the desktop)
// without a word to Wine, and Wine asks it to activate no window it
// manages: minimised and restored, the window is mapped again, which a
// window manager answers by showing it, from wherever it was. Where the
// window manager minimises it only after the restore has gone by, Wine
// minimises the window in turn, and it is restored from there once more
// (minimised).
void FormWindow::showAgain()
{
    showingAgain_ = true;
    ShowWindow(hwnd_, SW_SHOWMINNOACTIVE);
    showingAgain_ = false;
    ShowWindow(hwnd_, SW_RESTORE);
    showingAgainUntil_ = GetTickCount64() + ShowAgainMs;
}

// The window manager's late minimise of a window just shown again
// (showAgain) is undone, unless the program minimised it meanwhile. The
// run time brings back what else minimises a window that is not to be.
void FormWindow::minimised()
{
    if (showingAgain_ || GetTickCount64() >= std::exchange(showingAgainUntil_, 0))
        return;
    undoingLateMinimise_ = true;
    backend::post([this] {
        if (std::exchange(undoingLateMinimise_, false) && !closed_ && IsIconic(hwnd_))
            bringForward();
    });
}

bool FormWindow::visible() const
{
    return !closed_ && IsWindowVisible(hwnd_);
}

void FormWindow::setWindowState(Integer state)
{
    if (closed_)
        return;
    if (state == WindowMinimized) { // the program's own minimise stays
        showingAgainUntil_ = 0;
        undoingLateMinimise_ = false;
    }
    if (!IsWindowVisible(hwnd_)) {
        pendingState_ = state; // shown so, when it is shown
        return;
    }
    if (state == WindowMinimized && !IsIconic(hwnd_))
        ShowWindow(hwnd_, SW_MINIMIZE);
    else if (state == WindowMaximized && !IsZoomed(hwnd_))
        ShowWindow(hwnd_, SW_MAXIMIZE);
    else if (state == WindowNormal && (IsIconic(hwnd_) || IsZoomed(hwnd_)))
        restore();
}

// Restored from minimised, the window is mapped again, which a window
// manager answers by showing it from wherever it was: brought forward in
// the same event, it needs no more (showAgain).
void FormWindow::restore()
{
    if (IsIconic(hwnd_) && !restored_) {
        restored_ = true;
        backend::post([this] { restored_ = false; });
    }
    ShowWindow(hwnd_, SW_RESTORE);
}

void FormWindow::setCaption(const std::string& caption)
{
    SetWindowTextW(hwnd_, widen(caption).c_str());
}

void FormWindow::setPointer(Handle icon)
{
    pointer_ = icon ? cursorFor(icon) : nullptr;
    // At once, where the pointer is over the window.
    POINT at;
    GetCursorPos(&at);
    if (GetCapture() == hwnd_ || WindowFromPoint(at) == hwnd_)
        SetCursor(pointer_ ? pointer_ : LoadCursorW(nullptr, IDC_ARROW));
}

void FormWindow::setTopMost(bool on)
{
    // Under Wine, putting a window in a band costs fifty wake-ups in the
    // second that follows, while Wine and the window manager agree on the
    // stacking; there the window, which the window manager keeps in its
    // band, is put in one only when it is not in it already. Windows puts
    // it at the top of the band every time.
    const bool topMostNow = (GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    if (underWine() && topMostNow == on)
        return;
    // Only the band changes: the window keeps its place and its size, and
    // is not activated, so the keyboard stays where the user is typing.
    SetWindowPos(hwnd_, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void FormWindow::setShape(const Region* shape)
{
    shape_.reset();
    if (shape)
        shape_ = *shape;
    applyShape();
}

void FormWindow::applyShape()
{
    if (!shape_) {
        SetWindowRgn(hwnd_, nullptr, TRUE);
        return;
    }
    // Scaled by its edges, so that rows which touch still touch: the
    // outline at this density, with no row of the dial lost.
    const std::vector<Rect> rects = shape_->scaled(scale()).rects();
    std::vector<char> buffer(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    data->rdh = {sizeof(RGNDATAHEADER), RDH_RECTANGLES, DWORD(rects.size()), 0, {0, 0, 0, 0}};
    auto* out = reinterpret_cast<RECT*>(data->Buffer);
    for (std::size_t i = 0; i < rects.size(); ++i)
        out[i] = {rects[i].left, rects[i].top, rects[i].right, rects[i].bottom};
    HRGN rgn = windowSystem().createRegion(nullptr, DWORD(buffer.size()), data);
    // The system owns the region from now on, once it has taken it.
    if (rgn && SetWindowRgn(hwnd_, rgn, TRUE))
        return;
    const DWORD error = GetLastError();
    if (rgn)
        DeleteObject(rgn);
    Fail(cannot("cut a window to its shape", error));
}

std::vector<RECT> FormWindow::shapeRects() const
{
    std::vector<RECT> out;
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(hwnd_, rgn) != ERROR)
        for (const Rect& r : regionOf(rgn).rects())
            out.push_back({r.left, r.top, r.right, r.bottom});
    DeleteObject(rgn);
    return out;
}

bool FormWindow::activate()
{
    if (closed_)
        return false;
    // Raised as well: where the system will not hand this program the
    // keyboard (Wine, when the click that asked for it went to another
    // program's window), the window still comes forward.
    BringWindowToTop(hwnd_);
    return SetForegroundWindow(hwnd_) != FALSE;
}

bool FormWindow::hasKeyboard() const
{
    return !closed_ && GetForegroundWindow() == hwnd_;
}

void FormWindow::close()
{
    if (closed_)
        return;
    closed_ = true;
    ShowWindow(hwnd_, SW_HIDE);
    accessibleGone(*this);
    deleteLater();
}

// Once the event in progress is over, and the loop that follows the
// pointer, which may be running the task, has been left.
void FormWindow::deleteLater()
{
    backend::post([this] {
        if (following_)
            deleteLater();
        else
            delete this;
    });
}

// ---- painting ---------------------------------------------------------------

void FormWindow::invalidate(const Region& area)
{
    if (closed_)
        return;
    for (const Rect& r : area.scaledOut(scale()).rects()) {
        const RECT rc{r.left, r.top, r.right, r.bottom};
        InvalidateRect(hwnd_, &rc, FALSE);
    }
}

void FormWindow::paintNow(const Region& area)
{
    if (closed_)
        return;
    const Region device = area.scaledOut(scale());
    paint(device, true);
    if (!IsWindowVisible(hwnd_))
        return;
    HDC dc = GetDC(hwnd_);
    image_.present(dc, device);
    ReleaseDC(hwnd_, dc);
    for (const Rect& r : device.rects()) {
        const RECT rc{r.left, r.top, r.right, r.bottom};
        ValidateRect(hwnd_, &rc);
    }
}

// ---- messages ---------------------------------------------------------------

LRESULT CALLBACK FormWindow::procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(self));
    }
    auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
    }
    return self->handle(msg, wParam, lParam);
}

// The shell's report about the mouse over an icon: a menu it opens belongs
// to a click on another program's window, the shell's.
LRESULT FormWindow::shellReported(WPARAM wParam, LPARAM lParam)
{
    const bool nested = inShellReport_;
    inShellReport_ = true;
    trayNotified(handle_, wParam, lParam);
    inShellReport_ = nested;
    return 0;
}

LRESULT FormWindow::mouseDown(Integer button, WPARAM wParam, LPARAM lParam)
{
    // The window takes the mouse for the press, as a form does; a move of
    // the window gives it back first.
    SetCapture(hwnd_);
    const double s = scale();
    events::MouseDown(form_, button, shiftOf(wParam), int(std::floor(GET_X_LPARAM(lParam) / s)),
                      int(std::floor(GET_Y_LPARAM(lParam) / s)));
    return 0;
}

LRESULT FormWindow::mouseUp()
{
    if (GetCapture() == hwnd_)
        ReleaseCapture();
    return 0;
}

LRESULT FormWindow::mouseMoved(WPARAM wParam, LPARAM lParam)
{
    const double s = scale();
    events::MouseMove(form_, buttonsOf(wParam), shiftOf(wParam), int(std::floor(GET_X_LPARAM(lParam) / s)),
                      int(std::floor(GET_Y_LPARAM(lParam) / s)));
    return 0;
}

std::optional<LRESULT> FormWindow::pointerAsked(LPARAM lParam)
{
    if (LOWORD(lParam) != HTCLIENT || !pointer_)
        return std::nullopt;
    SetCursor(pointer_);
    return TRUE;
}

// The Menu key, let go; not every system makes a context menu of it.
std::optional<LRESULT> FormWindow::keyReleased(WPARAM key)
{
    if (key != VK_APPS)
        return std::nullopt;
    events::ContextMenuKey(form_);
    return 0;
}

// Shift+F10 comes as a context menu at (-1, -1); the right button is the
// form's own, through WM_RBUTTONDOWN.
std::optional<LRESULT> FormWindow::contextMenuAsked(LPARAM lParam)
{
    if (GET_X_LPARAM(lParam) != -1 || GET_Y_LPARAM(lParam) != -1)
        return std::nullopt;
    events::ContextMenuKey(form_);
    return 0;
}

LRESULT FormWindow::closeAsked()
{
    events::Close(form_); // the form decides, through its Unload event
    return 0;
}

LRESULT FormWindow::sessionEnded(WPARAM ending)
{
    if (ending)
        closeRequested();
    return 0;
}

// What needs painting, from the client area's image as the scene paints it.
LRESULT FormWindow::paintAsked()
{
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(hwnd_, rgn, FALSE);
    const Region area = regionOf(rgn);
    DeleteObject(rgn);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    paint(area, false);
    image_.present(dc, area);
    EndPaint(hwnd_, &ps);
    return 0;
}

// Minimised, maximised or back: the form's WindowState says so, and a new
// size takes an image of its own, all to be painted.
LRESULT FormWindow::resized(WPARAM how)
{
    if (how == SIZE_MINIMIZED)
        minimised();
    events::WindowStateChanged(form_, how == SIZE_MINIMIZED   ? WindowMinimized
                                      : how == SIZE_MAXIMIZED ? WindowMaximized
                                                              : WindowNormal);
    if (how != SIZE_MINIMIZED && image_.pixels() && makeImage())
        events::SurfaceMadeAnew(form_);
    return 0;
}

// Onto a screen of another density: the window takes the place the system
// suggests, and its image and its shape are made again at that density.
LRESULT FormWindow::dpiChanged(const RECT& suggested)
{
    SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    makeImage();
    applyShape();
    events::SurfaceMadeAnew(form_);
    return 0;
}

// What the window answers itself; nothing where the system's default is
// the answer.
std::optional<LRESULT> FormWindow::answer(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT:
        return paintAsked();
    case WM_ERASEBKGND:
        return 1; // the scene paints every pixel
    case WM_LBUTTONDOWN:
        return mouseDown(LeftButton, wParam, lParam);
    case WM_RBUTTONDOWN:
        return mouseDown(RightButton, wParam, lParam);
    case WM_MBUTTONDOWN:
        return mouseDown(MiddleButton, wParam, lParam);
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        return mouseUp();
    case WM_MOUSEMOVE:
        return mouseMoved(wParam, lParam);
    case WM_SETCURSOR:
        return pointerAsked(lParam);
    case WM_CLOSE:
        return closeAsked();
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        return sessionEnded(wParam);
    case WM_COMMAND:
        return command(wParam);
    case WM_KEYUP:
        return keyReleased(wParam);
    case WM_CONTEXTMENU:
        return contextMenuAsked(lParam);
    case WM_GETOBJECT:
        return answerGetObject(*this, wParam, lParam);
    case WM_ACTIVATE:
        return activated(wParam);
    case WM_SETFOCUS:
        keyboardCame(HWND(wParam)); // accessible.cpp
        return std::nullopt;
    case WM_SIZE:
        return resized(wParam);
    case WM_DPICHANGED:
        return dpiChanged(*reinterpret_cast<const RECT*>(lParam));
    case WM_DISPLAYCHANGE:
        screensChanging();
        return std::nullopt; // the default's too
    case WM_TIMER:
        return timerFired(wParam);
    case WM_TRAYNOTIFY:
        return shellReported(wParam, lParam);
    }
    if (msg == taskbarCreatedMessage()) {
        trayRecreated(); // Explorer started again
        return 0;
    }
    return std::nullopt;
}

LRESULT FormWindow::handle(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (closed_ && msg != WM_NCDESTROY && msg != WM_DESTROY)
        return DefWindowProcW(hwnd_, msg, wParam, lParam);
    if (const std::optional<LRESULT> answered = answer(msg, wParam, lParam))
        return *answered;
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

} // namespace platform::win32

namespace platform::backend {

std::unique_ptr<Window> createWindow(Form& form, Handle hWnd, const WindowStyle& style)
{
    if (!win32::FormWindow::registerClass()) {
        Fail(win32::cannot("register a window class", GetLastError()));
        return nullptr;
    }
    auto window = std::make_unique<win32::FormWindow>(form, hWnd, style);
    if (!window->hwnd()) {
        Fail(win32::cannot("make a window", GetLastError()));
        return nullptr;
    }
    return window;
}

} // namespace platform::backend
