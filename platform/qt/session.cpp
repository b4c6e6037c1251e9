// The program's life on its X display: one clock a display and user, and
// its end in one line of its own when the display goes away.
#include "../backend.h"
#include "qtbackend.h"
#include "xcb.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

// Last: its macros (None, Bool, Status) are nobody else's business here.
#include <X11/Xlib.h>

namespace platform::qt {

namespace {

// Ours for as long as the program runs, unmapped: the selection's owner,
// and where a later start's word arrives.
class SessionHolder : public QAbstractNativeEventFilter {
public:
    void hold(xcb_window_t window, xcb_atom_t startedAgain, std::function<void()> run)
    {
        window_ = window;
        startedAgain_ = startedAgain;
        run_ = std::move(run);
        qApp->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* m = static_cast<const xcb_client_message_event_t*>(message);
        if (m->window != window_ || m->type != startedAgain_)
            return false;
        QTimer::singleShot(0, qApp, run_); // once the event is over
        return true;
    }

private:
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t startedAgain_ = XCB_NONE;
    std::function<void()> run_;
};

SessionHolder& sessionHolder()
{
    static SessionHolder holder;
    return holder;
}

} // namespace

// The program holds a selection named for it and the user on the display.
// The server is grabbed while its owner is asked and, if there is none, set,
// so that of two programs started at once exactly one holds it; the other
// tells the holder with a message to the owning window and ends. The X
// server drops the selection when the holder's connection goes.
backend::SessionClaim claimDisplay(const std::string& name, std::function<void()> startedAgain)
{
    xcb_connection_t* c = connection();
    if (!c)
        return backend::SessionClaim::Unknown;
    const std::string selectionName = name + "-" + std::to_string(::getuid());
    const std::string messageName = name + ".StartedAgain";
    const char* const names[] = {selectionName.c_str(), messageName.c_str()};
    const auto [selection, message] = atoms(c, names);

    const xcb_window_t ours = xcb_generate_id(c);
    const std::uint32_t unmanaged = 1;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, ours, rootOf(c), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &unmanaged);

    xcb_grab_server(c);
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const xcb_window_t holder = reply ? reply->owner : XCB_NONE;
    std::free(reply);
    if (holder == XCB_NONE)
        xcb_set_selection_owner(c, ours, selection, XCB_CURRENT_TIME);
    else {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = holder;
        event.type = message;
        xcb_send_event(c, 0, holder, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    }
    xcb_ungrab_server(c);
    // Done with, by the server, before the answer is given.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    if (holder != XCB_NONE) {
        xcb_destroy_window(c, ours);
        xcb_flush(c);
        return backend::SessionClaim::Taken;
    }
    sessionHolder().hold(ours, message, std::move(startedAgain));
    return backend::SessionClaim::Claimed;
}

namespace {

std::string& programName()
{
    static std::string name = "mirvale";
    return name;
}

std::string& displayName()
{
    static std::string name;
    return name;
}

[[noreturn]] void displayGone()
{
    std::fprintf(stderr, "%s: lost display %s: its X server closed the connection or went away\n",
                 programName().c_str(), displayName().c_str());
    std::fflush(stderr);
    std::exit(1);
}

int onDisplayGone(Display*)
{
    displayGone();
}

QtMessageHandler qtHandler = nullptr;

// Qt may see the connection break before Xlib does, and says so in its own
// words before it ends the program.
void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.startsWith(QLatin1String("The X11 connection broke")))
        displayGone();
    if (qtHandler)
        qtHandler(type, context, text);
}

} // namespace

void sayWhenTheDisplayGoes(std::string_view program)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return;
    programName() = program;
    displayName() = DisplayString(x11->display());
    XSetIOErrorHandler(onDisplayGone);
    qtHandler = qInstallMessageHandler(onQtMessage);
}

} // namespace platform::qt
