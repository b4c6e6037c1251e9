// Each call is written to the call log with its arguments, then carried out
// by the backend.
#include "winapi.h"

#include "backend.h"
#include "calllog.h"
#include "events.h"
#include "testing.h"
#include "text.h"

#include <cstring>
#include <initializer_list>

namespace platform {

namespace {

// The record is made only while a test is recording: the clock makes some
// of these calls every second, and thousands of GetPixel calls at start.
void record(const char* name, std::initializer_list<std::int64_t> args, std::int64_t result = 0)
{
    if (CallLog::recording())
        CallLog::add(Call{name, args, {}, result});
}

template <typename R>
R logged(const char* name, std::initializer_list<std::int64_t> args, R result)
{
    record(name, args, static_cast<std::int64_t>(result));
    return result;
}

backend::FormPeer* peerOf(HWND hWnd)
{
    Form* form = events::FormOf(hWnd);
    return form ? form->peer() : nullptr;
}

std::uint32_t readU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags)
{
    record("SetWindowPos", {hWnd, static_cast<std::int32_t>(hWndInsertAfter), X, Y, cx, cy, uFlags});
    backend::FormPeer* peer = peerOf(hWnd);
    if (!peer)
        return 0;
    // Only the z-order band is supported: the clock never moves or sizes
    // itself through this call.
    if (hWndInsertAfter == HWND_TOPMOST || hWndInsertAfter == HWND_NOTOPMOST)
        peer->setTopMost(hWndInsertAfter == HWND_TOPMOST);
    CallLog::setLastResult(1);
    return 1;
}

int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw)
{
    record("SetWindowRgn", {hWnd, hRgn, bRedraw});
    backend::FormPeer* peer = peerOf(hWnd);
    if (!peer)
        return 0;
    peer->setShape(hRgn);   // the region belongs to the window from now on
    CallLog::setLastResult(1);
    return 1;
}

BOOL SetForegroundWindow(HWND hWnd)
{
    record("SetForegroundWindow", {hWnd});
    backend::FormPeer* peer = peerOf(hWnd);
    const BOOL ok = peer && peer->activate() ? 1 : 0;
    CallLog::setLastResult(ok);
    return ok;
}

BOOL ReleaseCapture()
{
    record("ReleaseCapture", {});
    const BOOL ok = backend::releaseCapture() ? 1 : 0;
    CallLog::setLastResult(ok);
    return ok;
}

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    record("SendMessageA", {hWnd, Msg, wParam, lParam});
    return events::WindowProc(hWnd, Msg, wParam, lParam);
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    const COLORREF colour = backend::getPixel(hdc, x, y);
    record("GetPixel", {hdc, x, y}, colour);
    return colour;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    return logged("CreateRectRgn", {left, top, right, bottom}, backend::createRectRgn(left, top, right, bottom));
}

int CombineRgn(HRGN hrgnDest, HRGN hrgnSrc1, HRGN hrgnSrc2, int fnCombineMode)
{
    return logged("CombineRgn", {hrgnDest, hrgnSrc1, hrgnSrc2, fnCombineMode},
                  backend::combineRgn(hrgnDest, hrgnSrc1, hrgnSrc2, fnCombineMode));
}

BOOL DeleteObject(HRGN hObject)
{
    return logged("DeleteObject", {hObject}, BOOL{backend::deleteObject(hObject) ? 1 : 0});
}

BOOL Shell_NotifyIconA(UINT dwMessage, void* lpData)
{
    const auto* bytes = static_cast<const std::uint8_t*>(lpData);
    if (CallLog::recording()) {
        Call call{"Shell_NotifyIconA", {dwMessage}};
        if (bytes)
            call.data.assign(bytes, bytes + NOTIFYICONDATA_SIZE);
        CallLog::add(std::move(call));
    }
    if (!bytes || readU32(bytes) < NOTIFYICONDATA_SIZE)
        return 0;

    backend::NotifyIcon icon;
    icon.hWnd = readU32(bytes + 4);
    icon.uID = readU32(bytes + 8);
    icon.uFlags = readU32(bytes + 12);
    icon.uCallbackMessage = readU32(bytes + 16);
    icon.hIcon = readU32(bytes + 20);
    icon.tip = FromAnsi(std::string_view(reinterpret_cast<const char*>(bytes + 24), 64));
    const BOOL ok = backend::notifyIcon(dwMessage, icon) ? 1 : 0;
    CallLog::setLastResult(ok);
    return ok;
}

namespace testing {
std::size_t LiveRegions() { return backend::liveRegions(); }
}

} // namespace platform
