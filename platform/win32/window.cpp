#include "window.h"

#include <windowsx.h>

#include "accessible.h"

#include "../events.h"
#include "../scene.h"
#include "../screens.h"
#include "dpi.h"

#include <algorithm>
#include <cmath>

namespace platform::win32 {

namespace {

constexpr wchar_t ClassName[] = L"MirvaleForm";
constexpr int FirstButtonId = 100;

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
    case Border::None:
        return {WS_POPUP | WS_CLIPCHILDREN, s.showInTaskbar ? 0u : DWORD(WS_EX_TOOLWINDOW), nullptr};
    case Border::FixedDialog: {
        DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
        // Wine lets the window manager minimise any dialog (openbox and
        // KWin offer it to each), but passes that on only to a window with
        // a minimise box, and one without it is then lost for good: there
        // it gets the box, and comes back at once (minimised()).
        if (s.minButton || underWine()) style |= WS_MINIMIZEBOX;
        if (s.maxButton) style |= WS_MAXIMIZEBOX;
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
    if (keys & MK_LBUTTON) b |= LeftButton;
    if (keys & MK_RBUTTON) b |= RightButton;
    if (keys & MK_MBUTTON) b |= MiddleButton;
    return b;
}

Integer shiftOf(WPARAM keys)
{
    Integer s = 0;
    if (keys & MK_SHIFT) s |= 1;
    if (keys & MK_CONTROL) s |= 2;
    if (GetKeyState(VK_MENU) < 0) s |= 4;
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

// A rectangle of pixels in device pixels, scaled as Qt scales a window's
// outline: the corner rounded, and the size with half of what rounding the
// corner moved it, so the outline keeps to the edge of the picture as the
// scene draws it at that density.
RECT scaledRect(const Rect& r, double s)
{
    const double x = r.left * s, y = r.top * s;
    const LONG left = std::lround(x), top = std::lround(y);
    return {left, top, left + std::lround(r.width() * s + (x - left) / 2),
            top + std::lround(r.height() * s + (y - top) / 2)};
}

// The timer a window keeps for itself to look at the screens once their
// change has settled, and how long it waits.
constexpr UINT_PTR ScreensSettledTimer = 1;
constexpr UINT ScreenChangeSettleMs = 250;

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

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        const RECT& r = info.rcMonitor;
        reinterpret_cast<std::vector<Rect>*>(list)->push_back({r.left, r.top, r.right, r.bottom});
    }
    return TRUE;
}

NativeStep refusing = NativeStep::None;

} // namespace

bool underWine()
{
    static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

void refuseNext(NativeStep step)
{
    refusing = step;
}

bool refused(NativeStep step)
{
    if (refusing != step)
        return false;
    refusing = NativeStep::None;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return true;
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
    Form* form = events::FormOf(hWnd);
    auto* w = form ? static_cast<FormWindow*>(form->window()) : nullptr;
    return w ? w->hwnd() : nullptr;
}

bool FormWindow::registerClass()
{
    static bool registered = false;
    if (refused(NativeStep::WindowClass))
        return false;
    if (registered)
        return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = ClassName;
    registered = RegisterClassExW(&wc) != 0;
    return registered;
}

FormWindow::FormWindow(Form& form, Handle hWnd, const backend::WindowStyle& style)
    : form_(form), handle_(hWnd), activateWhenShown_(style.activateWhenShown),
      staysUp_(style.border != backend::WindowStyle::Border::None && !style.minButton)
{
    const Styles s = stylesFor(style);
    // Made as an ordinary window first, so the system chooses where it
    // goes as it does for any new window; then given its own style.
    if (!refused(NativeStep::Window))
        hwnd_ = CreateWindowExW(s.exStyle, ClassName, widen(style.caption).c_str(), WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, 100, 100, s.owner, nullptr, instance(), this);
    if (!hwnd_)
        return;   // createWindow says so, with the system's reason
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
    if (imageDC_) {
        SelectObject(imageDC_, previous_);
        DeleteDC(imageDC_);
    }
    if (image_)
        DeleteObject(image_);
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
    RECT r{0, 0, LONG(std::lround(form_.clientWidth() * s)), LONG(std::lround(form_.clientHeight() * s))};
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

// A DIB section as large as the client area: the scene paints into its
// pixels, 32-bit, top row first, as it paints into Qt's. Whether a new one
// was made: its pixels are all to be painted.
bool FormWindow::makeImage()
{
    RECT client;
    GetClientRect(hwnd_, &client);
    const int width = std::max<LONG>(1, client.right), height = std::max<LONG>(1, client.bottom);
    if (image_ && pixels_.width == width && pixels_.height == height)
        return false;
    if (!imageDC_)
        imageDC_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP fresh = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(imageDC_, fresh);
    if (image_)
        DeleteObject(image_);
    else
        previous_ = old;
    image_ = fresh;
    pixels_ = {static_cast<Pixel*>(bits), width, height, width};
    return true;
}

void FormWindow::paint(const Region& device, bool tick)
{
    if (pixels_ && !closed_)
        form_.scene().paint({pixels_, {0, 0}, scale()}, device, tick);
}

void FormWindow::present(HDC dc, const Region& device)
{
    for (const Rect& r : device.rects())
        BitBlt(dc, r.left, r.top, r.width(), r.height(), imageDC_, r.left, r.top, SRCCOPY);
}

// ---- window operations ----------------------------------------------------

void FormWindow::show(const backend::Placement& placement)
{
    if (closed_)
        return;
    fitClientArea(&placement);
    makeImage();
    ShowWindow(hwnd_, pendingState_ == WindowMinimized ? SW_SHOWMINIMIZED
                      : pendingState_ == WindowMaximized ? SW_SHOWMAXIMIZED
                                                         : showCommand());
    UpdateWindow(hwnd_);
    accessibleShown(*this);
}

namespace {
bool asOnWindows = false;   // set by tests
}

void FormWindow::showAsOnWindows(bool on)
{
    asOnWindows = on;
}

// A window of the desktop comes up without taking the keyboard from the
// window the user types in. Under Wine a window that has never been active
// is left to itself, unmanaged by the window manager (no band, no taskbar
// hint), so there every window is shown as any new one is, active.
int FormWindow::showCommand() const
{
    return activateWhenShown_ || (underWine() && !asOnWindows) ? SW_SHOW : SW_SHOWNOACTIVATE;
}

void FormWindow::bringForward()
{
    if (closed_)
        return;
    minimisedByProgram_ = false;
    if (IsIconic(hwnd_))
        ShowWindow(hwnd_, SW_RESTORE);
    activate();
}

// A titled window without a minimise button that something else has
// minimised comes back at once: with no taskbar button, nothing would
// bring it back. The program itself may still minimise it.
void FormWindow::minimised()
{
    if (!staysUp_ || minimisedByProgram_)
        return;
    backend::post([this] {
        if (!closed_ && IsIconic(hwnd_) && !minimisedByProgram_)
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
    minimisedByProgram_ = state == WindowMinimized;
    if (!IsWindowVisible(hwnd_)) {
        pendingState_ = state;   // shown so, when it is shown
        return;
    }
    if (state == WindowMinimized && !IsIconic(hwnd_))
        ShowWindow(hwnd_, SW_MINIMIZE);
    else if (state == WindowMaximized && !IsZoomed(hwnd_))
        ShowWindow(hwnd_, SW_MAXIMIZE);
    else if (state == WindowNormal && (IsIconic(hwnd_) || IsZoomed(hwnd_)))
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
    const double s = scale();
    const std::vector<Rect> rects = shape_->rects();
    std::vector<char> buffer(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    data->rdh = {sizeof(RGNDATAHEADER), RDH_RECTANGLES, DWORD(rects.size()), 0, {0, 0, 0, 0}};
    auto* out = reinterpret_cast<RECT*>(data->Buffer);
    for (std::size_t i = 0; i < rects.size(); ++i)
        out[i] = scaledRect(rects[i], s);
    HRGN rgn = refused(NativeStep::Shape) ? nullptr : ExtCreateRegion(nullptr, DWORD(buffer.size()), data);
    // The system owns the region from now on, once it has taken it.
    if (rgn && SetWindowRgn(hwnd_, rgn, TRUE))
        return;
    const DWORD error = GetLastError();
    if (rgn)
        DeleteObject(rgn);
    events::Fail(cannot("cut a window to its shape", error));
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

// ---- buttons ----------------------------------------------------------------

void FormWindow::addButton(CommandButton& button, const Rect& place, const Font& font)
{
    const double s = scale();
    if (!buttonFont_)
        buttonFont_ = fontFor(font, s);   // kept for the run, as every font is
    const RECT r = scaledRect(place, s);
    const int id = FirstButtonId + int(buttons_.size());
    HWND child = CreateWindowExW(0, L"BUTTON", widen(button.Caption).c_str(),
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | (button.Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                                 r.left, r.top, r.right - r.left, r.bottom - r.top, hwnd_, HMENU(INT_PTR(id)),
                                 instance(), nullptr);
    SendMessageW(child, WM_SETFONT, WPARAM(buttonFont_), FALSE);
    buttons_.emplace_back(&button, child);
}

void FormWindow::focusButton(CommandButton& button)
{
    focused_ = &button;
    if (HWND child = buttonOf(button))
        SetFocus(child);
}

HWND FormWindow::buttonOf(const CommandButton& button) const
{
    for (const auto& [control, child] : buttons_)
        if (control == &button)
            return child;
    return nullptr;
}

CommandButton* FormWindow::buttonAt(HWND child) const
{
    for (const auto& [control, window] : buttons_)
        if (window == child)
            return control;
    return nullptr;
}

// A button's click, and Enter and Escape, which the dialog keys send as
// IDOK and IDCANCEL: they press the Default and the Cancel button.
void FormWindow::command(WPARAM wParam)
{
    if (closed_)
        return;
    const int id = LOWORD(wParam);
    CommandButton* pressed = nullptr;
    if (id == IDOK)
        pressed = ButtonForKey(form_, Key::Enter);
    else if (id == IDCANCEL)
        pressed = ButtonForKey(form_, Key::Escape);
    else if (HIWORD(wParam) == BN_CLICKED && id >= FirstButtonId && id < FirstButtonId + int(buttons_.size()))
        pressed = buttons_[std::size_t(id - FirstButtonId)].first;
    if (pressed)
        events::Click(*pressed);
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
    present(dc, device);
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

std::vector<Rect> screens()
{
    std::vector<Rect> list;
    EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&list));
    return list;
}

void FormWindow::keepOnScreens()
{
    if (closed_ || !IsWindowVisible(hwnd_) || IsIconic(hwnd_))
        return;
    // What must be seen: the frame, or for a window cut to a shape, the
    // shape's bounds (the clock's dial, not its cut-away corners).
    RECT frame;
    GetWindowRect(hwnd_, &frame);
    Rect shown{frame.left, frame.top, frame.right, frame.bottom};
    RECT box;
    const int kind = shape_ ? GetWindowRgnBox(hwnd_, &box) : ERROR;
    if (kind != ERROR && kind != NULLREGION)
        shown = {frame.left + box.left, frame.top + box.top, frame.left + box.right, frame.top + box.bottom};
    if (const std::optional<Point> by = MoveOntoScreen(shown, screens()))
        SetWindowPos(hwnd_, nullptr, frame.left + by->x, frame.top + by->y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The shell's report about the mouse over an icon: a menu it opens belongs
// to a click on another program's window, the shell's.
void FormWindow::shellReported(WPARAM wParam, LPARAM lParam)
{
    const bool nested = inShellReport_;
    inShellReport_ = true;
    trayNotified(handle_, wParam, lParam);
    inShellReport_ = nested;
}

void FormWindow::mouseDown(Integer button, WPARAM wParam, LPARAM lParam)
{
    // The window takes the mouse for the press, as a form does; a move of
    // the window gives it back first.
    SetCapture(hwnd_);
    const double s = scale();
    events::MouseDown(form_, button, shiftOf(wParam), int(std::floor(GET_X_LPARAM(lParam) / s)),
                      int(std::floor(GET_Y_LPARAM(lParam) / s)));
}

LRESULT FormWindow::handle(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (closed_ && msg != WM_NCDESTROY && msg != WM_DESTROY)
        return DefWindowProcW(hwnd_, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT: {
        HRGN rgn = CreateRectRgn(0, 0, 0, 0);
        GetUpdateRgn(hwnd_, rgn, FALSE);
        const Region area = regionOf(rgn);
        DeleteObject(rgn);
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        paint(area, false);
        present(dc, area);
        EndPaint(hwnd_, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;   // the scene paints every pixel
    case WM_LBUTTONDOWN:
        mouseDown(LeftButton, wParam, lParam);
        return 0;
    case WM_RBUTTONDOWN:
        mouseDown(RightButton, wParam, lParam);
        return 0;
    case WM_MBUTTONDOWN:
        mouseDown(MiddleButton, wParam, lParam);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        if (GetCapture() == hwnd_)
            ReleaseCapture();
        return 0;
    case WM_MOUSEMOVE: {
        const double s = scale();
        events::MouseMove(form_, buttonsOf(wParam), shiftOf(wParam), int(std::floor(GET_X_LPARAM(lParam) / s)),
                          int(std::floor(GET_Y_LPARAM(lParam) / s)));
        return 0;
    }
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT && pointer_) {
            SetCursor(pointer_);
            return TRUE;
        }
        break;
    case WM_CLOSE:
        events::Close(form_);   // the form decides, through its Unload event
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wParam)
            closeRequested();
        return 0;
    case WM_COMMAND:
        command(wParam);
        return 0;
    case WM_KEYUP:
        // The Menu key, let go; not every system makes a context menu of it.
        if (wParam == VK_APPS) {
            events::ContextMenuKey(form_);
            return 0;
        }
        break;
    case WM_CONTEXTMENU:
        // Shift+F10 comes as a context menu at (-1, -1); the right button
        // is the form's own, through WM_RBUTTONDOWN.
        if (GET_X_LPARAM(lParam) == -1 && GET_Y_LPARAM(lParam) == -1) {
            events::ContextMenuKey(form_);
            return 0;
        }
        break;
    case WM_GETOBJECT:
        if (const std::optional<LRESULT> answer = answerGetObject(*this, wParam, lParam))
            return *answer;
        break;
    case WM_ACTIVATE:
        // Back to the button that had the focus, as a dialog does.
        if (LOWORD(wParam) != WA_INACTIVE && focused_) {
            if (HWND child = buttonOf(*focused_))
                SetFocus(child);
            return 0;
        }
        break;
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED)
            minimised();
        form_.WindowState.store(wParam == SIZE_MINIMIZED   ? WindowMinimized
                                : wParam == SIZE_MAXIMIZED ? WindowMaximized
                                                           : WindowNormal);
        if (wParam != SIZE_MINIMIZED && form_.loaded() && pixels_ && makeImage())
            form_.scene().changedAll();
        return 0;
    case WM_DPICHANGED: {
        const auto* r = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(hwnd_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        makeImage();
        applyShape();
        form_.scene().changedAll();
        return 0;
    }
    case WM_DISPLAYCHANGE:
        // A change comes as several messages, and the system may move
        // windows of its own accord meanwhile: look once it has settled.
        SetTimer(hwnd_, ScreensSettledTimer, ScreenChangeSettleMs, nullptr);
        break;
    case WM_TIMER:
        if (wParam == ScreensSettledTimer) {
            KillTimer(hwnd_, ScreensSettledTimer);
            keepOnScreens();
            return 0;
        }
        break;
    case WM_TRAYNOTIFY:
        shellReported(wParam, lParam);
        return 0;
    default:
        if (msg == taskbarCreatedMessage()) {
            trayRecreated();
            return 0;
        }
        break;
    }
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

} // namespace platform::win32

namespace platform::backend {

std::unique_ptr<Window> createWindow(Form& form, Handle hWnd, const WindowStyle& style)
{
    if (!win32::FormWindow::registerClass()) {
        events::Fail(win32::cannot("register a window class", GetLastError()));
        return nullptr;
    }
    auto window = std::make_unique<win32::FormWindow>(form, hWnd, style);
    if (!window->hwnd()) {
        events::Fail(win32::cannot("make a window", GetLastError()));
        return nullptr;
    }
    return window;
}

} // namespace platform::backend
