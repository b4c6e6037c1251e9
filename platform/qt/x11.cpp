// The few things Qt does not say about X11: no taskbar button, and whether
// a window manager runs.
#include "qtbackend.h"
#include "window.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace platform::qt {

namespace {

xcb_connection_t* connection()
{
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->connection();
    return nullptr;
}

// All asked before any answer is read: one round trip to the server for
// the lot, not one each.
template <std::size_t N>
std::array<xcb_atom_t, N> atoms(xcb_connection_t* c, const char* const (&names)[N])
{
    std::array<xcb_intern_atom_cookie_t, N> asked;
    for (std::size_t i = 0; i < N; ++i)
        asked[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    std::array<xcb_atom_t, N> found;
    for (std::size_t i = 0; i < N; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, asked[i], nullptr);
        found[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
    }
    return found;
}

xcb_window_t rootOf(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

} // namespace

bool windowManagerRunning()
{
    // Asked once: the answer decides whether top-most windows must raise
    // themselves, and asking at every tick would cost a round trip.
    static const bool running = [] {
        xcb_connection_t* c = connection();
        if (!c)
            return true;
        const auto [check] = atoms(c, {"_NET_SUPPORTING_WM_CHECK"});
        auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, rootOf(c), check, XCB_ATOM_WINDOW, 0, 1), nullptr);
        const bool found = reply && xcb_get_property_value_length(reply) >= 4;
        std::free(reply);
        return found;
    }();
    return running;
}

void FormWindow::markSkipTaskbar()
{
    // A utility window still gets a taskbar button in some panels; the
    // window state says it plainly, and Qt keeps these atoms later on.
    xcb_connection_t* c = connection();
    if (!c)
        return;
    const auto [state, skipTaskbar, skipPager] =
        atoms(c, {"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    const xcb_atom_t states[] = {skipTaskbar, skipPager};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(winId()), state, XCB_ATOM_ATOM, 32, 2,
                        states);
    xcb_flush(c);
}

} // namespace platform::qt
