// The few things Qt does not say about X11: no taskbar button, and whether
// a window manager runs.
#include "formwindow.h"
#include "qtbackend.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace platform::qt {

namespace {

xcb_connection_t* connection()
{
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->connection();
    return nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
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
        const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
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
    const xcb_atom_t states[] = {atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(winId()), atom(c, "_NET_WM_STATE"),
                        XCB_ATOM_ATOM, 32, 2, states);
    xcb_flush(c);
}

} // namespace platform::qt
