// The few things Qt does not say or do about X11: whether the display can
// show the clock at all, whether a window manager or a compositor runs, no
// taskbar button, every workspace, a window shown without taking the
// keyboard, and shown again to a window manager that comes after it,
// activation as a pager asks for it, and what other clients send or do to
// the program's windows. A tick's pixels are sent in pixelsend.cpp.
#include "../seam/runtime.h"
#include "qtbackend.h"
#include "window.h"
#include "xcb.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

// Last: its macros (None, Bool, Status) are nobody else's business here.
#include <X11/Xlib.h>

namespace platform::qt {

namespace {

// libxcb writes the reason an X server gives for refusing a connection
// straight to standard error. It is taken from there, to be told in the
// one line the program says instead.
class RefusalReason {
public:
    RefusalReason()
    {
        std::fflush(stderr);
        if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        saved_ = ::dup(STDERR_FILENO);
        if (saved_ >= 0)
            ::dup2(pipe_[1], STDERR_FILENO);
    }
    RefusalReason(const RefusalReason&) = delete;
    RefusalReason& operator=(const RefusalReason&) = delete;
    ~RefusalReason()
    {
        restore();
        if (pipe_[0] >= 0)
            ::close(pipe_[0]);
    }

    // What was written meanwhile, on one line.
    std::string take()
    {
        restore();
        std::string text;
        char buffer[512];
        ssize_t n;
        while (pipe_[0] >= 0 && (n = ::read(pipe_[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        for (char& c : text)
            if (c == '\n')
                c = ' ';
        return text;
    }

private:
    void restore()
    {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
        if (pipe_[1] >= 0) {
            ::close(pipe_[1]);
            pipe_[1] = -1;
        }
    }

    int pipe_[2] = {-1, -1};
    int saved_ = -1;
};

// Qt paints windows in colours of 15 bits or more: on a screen of 8 bits
// it maps a window that shows nothing at all.
std::optional<std::string> cannotPaintOn(const xcb_screen_t* screen)
{
    if (screen->root_depth >= 15)
        return std::nullopt;
    return "its screen has " + std::to_string(screen->root_depth) + "-bit colour, and the clock needs 15 bits or more";
}

xcb_screen_t* screenNumber(xcb_connection_t* c, int number)
{
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (; it.rem && number > 0; --number)
        xcb_screen_next(&it);
    return it.rem ? it.data : nullptr;
}

} // namespace

std::optional<std::string> cannotShowOn(const char* displayName, bool waylandSession)
{
    const char* name = displayName && *displayName ? displayName : std::getenv("DISPLAY");
    if (!name || !*name) {
        if (waylandSession)
            return std::string("cannot open an X display: DISPLAY is not set, and the clock needs X11, which "
                               "XWayland provides to this Wayland session");
        return std::string("cannot open an X display: DISPLAY is not set");
    }
    const std::string display = std::string("display ") + name;
    int screen = 0;
    RefusalReason reason;
    xcb_connection_t* c = xcb_connect(name, &screen);
    const std::string refused = reason.take();
    std::optional<std::string> problem;
    switch (xcb_connection_has_error(c)) {
    case 0:
        if (xcb_screen_t* s = screenNumber(c, screen))
            if (auto cannot = cannotPaintOn(s))
                problem = "cannot show the clock on " + display + ": " + *cannot;
        break;
    case XCB_CONN_CLOSED_PARSE_ERR:
        problem = "cannot open " + display + ": that is not the name of an X display";
        break;
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        problem = "cannot open " + display + ": the X server there has no such screen";
        break;
    default:
        // libxcb tells a refusal from a display where nobody answers only
        // by the reason the server gave.
        problem =
            "cannot open " + display + ": " +
            (refused.empty() ? "no X server answers there" : "the X server refused the connection (" + refused + ")");
        break;
    }
    xcb_disconnect(c);
    return problem;
}

namespace {

// Asked once, and told again when a window manager takes the screen: the
// answer decides whether top-most windows must raise themselves, and
// asking at every tick would cost a round trip.
std::optional<bool>& managerKnown()
{
    static std::optional<bool> running;
    return running;
}

} // namespace

bool windowManagerRunning()
{
    std::optional<bool>& running = managerKnown();
    if (!running) {
        xcb_connection_t* c = connection();
        if (!c)
            return true;
        const auto [check] = atoms(c, {"_NET_SUPPORTING_WM_CHECK"});
        auto* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, rootOf(c), check, XCB_ATOM_WINDOW, 0, 1), nullptr);
        running = reply && xcb_get_property_value_length(reply) >= 4;
        std::free(reply);
    }
    return *running;
}

namespace {

FormWindow* formWindowOf(xcb_window_t window)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<FormWindow*>(w))
            if (form->windowHandle() && static_cast<xcb_window_t>(form->windowHandle()->winId()) == window)
                return form;
    return nullptr;
}

// What other clients tell the program's windows, and what the display
// says of them, that Qt does not look at: a window manager taking the
// screen, a window manager's word on a window, a window destroyed by
// another client, and client messages that are none of the program's.
class DisplayEvents : public QAbstractNativeEventFilter {
public:
    explicit DisplayEvents(xcb_connection_t* c, int screen)
    {
        const std::string manager = "WM_S" + std::to_string(screen);
        const char* const names[] = {manager.c_str(), "WM_STATE",     "WM_PROTOCOLS",         "WM_DELETE_WINDOW",
                                     "WM_TAKE_FOCUS", "_NET_WM_PING", "_NET_WM_SYNC_REQUEST", "_XEMBED"};
        const auto found = atoms(c, names);
        std::tie(screenManager_, wmState_, protocols_) = std::tuple(found[0], found[1], found[2]);
        spoken_.assign(found.begin() + 3, found.end() - 1);
        embed_ = found.back();
        root_ = rootOf(c);
        managerWindow_ = selectionOwner(screenManager_);
        // Qt has asked the server for XFixes' version, as XFixes wants
        // before it answers anything else.
        if (const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(c, &xcb_xfixes_id);
            fixes && fixes->present) {
            ownerChanged_ = fixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
            xcb_xfixes_select_selection_input(c, root_, screenManager_,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
            xcb_flush(c);
        }
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) == ownerChanged_) {
            const auto* n = static_cast<const xcb_xfixes_selection_notify_event_t*>(message);
            if (n->selection == screenManager_)
                ownerMayHaveChanged();
            return false;
        }
        switch (event->response_type & 0x7F) {
        case XCB_CLIENT_MESSAGE:
            return clientMessage(*static_cast<const xcb_client_message_event_t*>(message));
        case XCB_PROPERTY_NOTIFY: {
            const auto* p = static_cast<const xcb_property_notify_event_t*>(message);
            if (p->atom == wmState_)
                if (FormWindow* form = formWindowOf(p->window))
                    form->wmStateChanged(p->state == XCB_PROPERTY_DELETE || withdrawn(p->window), p->time);
            return false;
        }
        case XCB_DESTROY_NOTIFY: {
            // Only another client destroys a window the run time still
            // shows (Qt makes a new one before it lets the old go). The
            // program cannot go on without it, and says so.
            const auto* d = static_cast<const xcb_destroy_notify_event_t*>(message);
            if (FormWindow* form = formWindowOf(d->window); form && !form->closed())
                Fail("another program destroyed its window");
            return false;
        }
        default:
            return false;
        }
    }

private:
    bool clientMessage(const xcb_client_message_event_t& m)
    {
        if (m.window == root_)
            return false;
        // To a window of the program's: the window manager's protocols the
        // window lists, and the tray's embedding. Anything else is none of
        // the program's, and goes without a word (Qt would warn of each).
        if (m.format != 32)
            return false;
        if (m.type == embed_)
            return false;
        if (m.type == protocols_ && std::find(spoken_.begin(), spoken_.end(), m.data.data32[0]) != spoken_.end())
            return false;
        return true;
    }

    static xcb_window_t selectionOwner(xcb_atom_t selection)
    {
        xcb_connection_t* c = connection();
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
        const xcb_window_t owner = reply ? reply->owner : XCB_NONE;
        std::free(reply);
        return owner;
    }

    bool withdrawn(xcb_window_t window)
    {
        xcb_connection_t* c = connection();
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, wmState_, wmState_, 0, 1), nullptr);
        const bool none = !reply || xcb_get_property_value_length(reply) < 4 ||
                          *static_cast<const std::uint32_t*>(xcb_get_property_value(reply)) == 0;
        std::free(reply);
        return none;
    }

    // A window manager takes the screen by its selection (ICCCM): a new
    // owner is one that came. The owner is asked, not taken from the event,
    // which another client could have sent.
    void ownerMayHaveChanged()
    {
        const xcb_window_t owner = selectionOwner(screenManager_);
        if (owner == managerWindow_)
            return;
        managerWindow_ = owner;
        if (owner == XCB_NONE)
            return;
        managerKnown() = true;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<FormWindow*>(w))
                form->windowManagerCame();
    }

    xcb_atom_t screenManager_ = XCB_NONE, wmState_ = XCB_NONE, protocols_ = XCB_NONE;
    xcb_atom_t embed_ = XCB_NONE;
    int ownerChanged_ = -1; // XFixes' event, where the server has XFixes
    std::vector<xcb_atom_t> spoken_;
    xcb_window_t root_ = XCB_NONE;
    xcb_window_t managerWindow_ = XCB_NONE; // the screen's window manager's, as last seen
};

} // namespace

void watchTheDisplay()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = connection();
    if (!x11 || !x11->display() || !c)
        return;
    static DisplayEvents events(c, DefaultScreen(x11->display()));
    qApp->installNativeEventFilter(&events);
}

bool compositorDrawsWindows()
{
    // XWayland's windows are always drawn by the Wayland compositor; on an
    // X server, a compositing manager owns _NET_WM_CM_S<screen>.
    xcb_connection_t* c = connection();
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!c || !x11 || !x11->display())
        return false;
    const char xwayland[] = "XWAYLAND";
    const auto extension = xcb_query_extension(c, sizeof xwayland - 1, xwayland);
    const std::string manager = "_NET_WM_CM_S" + std::to_string(DefaultScreen(x11->display()));
    const char* const names[] = {manager.c_str()};
    const auto [selection] = atoms(c, names);
    const auto owner = xcb_get_selection_owner(c, selection);
    xcb_query_extension_reply_t* found = xcb_query_extension_reply(c, extension, nullptr);
    xcb_get_selection_owner_reply_t* managed = xcb_get_selection_owner_reply(c, owner, nullptr);
    const bool draws = (found && found->present) || (managed && managed->owner != XCB_NONE);
    std::free(found);
    std::free(managed);
    return draws;
}

bool pointerButtonsHeld()
{
    xcb_connection_t* c = connection();
    if (!c)
        return QGuiApplication::mouseButtons() != Qt::NoButton;
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, rootOf(c)), nullptr);
    const std::uint16_t buttons =
        XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 | XCB_BUTTON_MASK_4 | XCB_BUTTON_MASK_5;
    const bool held = reply && (reply->mask & buttons);
    std::free(reply);
    return held;
}

bool FormWindow::canSendPixels()
{
    return windowHandle() && connection() && sender_.readyFor(static_cast<std::uint32_t>(windowHandle()->winId()));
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

namespace {

// How long a window manager may take to let a withdrawn window go.
constexpr int LetGoWithinMs = 2000;

// EWMH's "all desktops", for _NET_WM_DESKTOP.
constexpr std::uint32_t AllWorkspaces = 0xFFFFFFFF;
// Where a request to the window manager comes from: a pager, or anything
// else the user works with directly, rather than the application itself.
constexpr std::uint32_t FromThePager = 2;

void sendToWindowManager(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type, std::array<std::uint32_t, 5> data)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    for (std::size_t i = 0; i < data.size(); ++i)
        event.data.data32[i] = data[i];
    xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

} // namespace

void FormWindow::markEveryWorkspace()
{
    // Said before the window is first mapped, the window manager puts it on
    // every workspace from the start; the state keeps it there for those
    // that go by the state. Qt keeps the atoms it does not know.
    xcb_connection_t* c = connection();
    if (!c)
        return;
    const auto [desktop, state, sticky] = atoms(c, {"_NET_WM_DESKTOP", "_NET_WM_STATE", "_NET_WM_STATE_STICKY"});
    const auto window = static_cast<xcb_window_t>(winId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1, &AllWorkspaces);
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, state, XCB_ATOM_ATOM, 32, 1, &sticky);
    xcb_flush(c);
}

namespace {

// ICCCM's input hint in WM_HINTS, the rest of the hints as they are: Qt
// reads them back from the server before it changes them.
void setInputHint(xcb_connection_t* c, xcb_window_t window, bool input)
{
    enum : std::uint32_t { InputHint = 1 };
    std::uint32_t hints[9] = {};
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9), nullptr);
    if (reply && reply->format == 32)
        std::memcpy(hints, xcb_get_property_value(reply),
                    std::min<std::size_t>(sizeof hints, std::size_t(xcb_get_property_value_length(reply))));
    std::free(reply);
    hints[0] |= InputHint;
    hints[1] = input ? 1 : 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
}

} // namespace

void FormWindow::showWithoutTakingTheKeyboard()
{
    // The window maps as one that takes no input (ICCCM's "no input"
    // model: the input hint off, no WM_TAKE_FOCUS), which no window manager
    // gives the keyboard, and takes input again once it is on the screen,
    // so a click still gives it the keyboard.
    //
    // Not by a user time of 0, EWMH's way of saying the same: KWin and
    // IceWM answer it by asking for the user's attention (IceWM with a
    // taskbar button), and IceWM reads it only from the window itself,
    // where Qt writes it on a window of its own. So the window maps with no
    // user time at all: Qt writes one only once it has seen an event with
    // a time, which at the first show, before the event loop runs, it has
    // not. KWin then goes by the time the window was made, later than the
    // user's last action: it lets the window come up, finds it takes no
    // input, and neither focuses nor flags it.
    //
    // Nothing here holds the server: a show can wait on other clients (Qt's
    // accessibility connects to the session bus, which may be started
    // through the X server itself), and a grab held meanwhile would freeze
    // the whole display.
    if (connection()) {
        takeNoInputUntilExposed();
        windowHandle()->setProperty("_q_showWithoutActivating", false);
    }
    QWidget::show();
}

void FormWindow::takeNoInputUntilExposed()
{
    xcb_connection_t* c = connection();
    const auto window = static_cast<xcb_window_t>(windowHandle()->winId());
    const auto [protocols, takeFocus] = atoms(c, {"WM_PROTOCOLS", "WM_TAKE_FOCUS"});
    if (!takesInputOnceExposed_) {
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, protocols, XCB_ATOM_ATOM, 0, 32), nullptr);
        heldProtocols_.clear();
        if (reply && reply->format == 32) {
            const auto* listed = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            heldProtocols_.assign(listed, listed + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    std::vector<xcb_atom_t> noInput;
    std::copy_if(heldProtocols_.begin(), heldProtocols_.end(), std::back_inserter(noInput),
                 [dropped = takeFocus](xcb_atom_t a) { return a != dropped; });
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(noInput.size()), noInput.data());
    setInputHint(c, window, false);
    takesInputOnceExposed_ = true;
}

void FormWindow::takeInputAgain()
{
    takesInputOnceExposed_ = false;
    xcb_connection_t* c = connection();
    if (!c)
        return;
    const auto window = static_cast<xcb_window_t>(windowHandle()->winId());
    const auto [protocols] = atoms(c, {"WM_PROTOCOLS"});
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(heldProtocols_.size()), heldProtocols_.data());
    setInputHint(c, window, true);
    xcb_flush(c);
}

// A window shown while no window manager ran was mapped as it stood, at
// the place Qt gave it, with nobody to read what it asked for. A window
// manager that comes later takes it in as it finds it, and never reads
// again what a window asks for only as it maps: to be above the others
// and left the keyboard alone. So once the newcomer has taken the window in
// (it writes WM_STATE), the window is withdrawn and, once the window
// manager has let it go (WM_STATE gone), mapped again, as a new window is:
// placed by the window manager unless the user moved it meanwhile, on
// every workspace, with no taskbar entry, and above the others once it is
// on the screen again.
void FormWindow::windowManagerCame()
{
    if (closed_ || !QWidget::isVisible() || activateWhenShown_ || !connection())
        return;
    lateManager_ = LateManager::TakingIn;
    // It may have taken the window in already.
    xcb_connection_t* c = connection();
    const auto [wmState] = atoms(c, {"WM_STATE"});
    const auto window = static_cast<xcb_window_t>(windowHandle()->winId());
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, wmState, wmState, 0, 1), nullptr);
    const bool takenIn = reply && xcb_get_property_value_length(reply) >= 4 &&
                         *static_cast<const std::uint32_t*>(xcb_get_property_value(reply)) != 0;
    std::free(reply);
    if (takenIn)
        wmStateChanged(false, XCB_CURRENT_TIME);
}

void FormWindow::wmStateChanged(bool withdrawn, std::uint32_t time)
{
    xcb_connection_t* c = connection();
    if (!c || closed_)
        return;
    const auto window = static_cast<xcb_window_t>(windowHandle()->winId());
    if (lateManager_ == LateManager::TakingIn && !withdrawn) {
        lateManager_ = LateManager::LettingGo;
        xcb_unmap_window(c, window);
        // ICCCM's withdrawal: the unmap, and its notice to the root.
        // (An event sent is 32 bytes, more than this one's own.)
        union {
            xcb_unmap_notify_event_t event;
            char sent[32];
        } notice{};
        notice.event.response_type = XCB_UNMAP_NOTIFY;
        notice.event.event = rootOf(c);
        notice.event.window = window;
        xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       notice.sent);
        xcb_flush(c);
        // A window manager that never says it let the window go.
        QTimer::singleShot(LetGoWithinMs, this, [this] {
            if (lateManager_ == LateManager::LettingGo)
                mapAgain(XCB_CURRENT_TIME);
        });
    } else if (lateManager_ == LateManager::LettingGo && withdrawn) {
        mapAgain(time);
    }
}

void FormWindow::mapAgain(std::uint32_t time)
{
    lateManager_ = LateManager::Settled;
    xcb_connection_t* c = connection();
    const auto window = static_cast<xcb_window_t>(windowHandle()->winId());
    // What the window manager took off as it let the window go.
    if (!showInTaskbar_)
        markSkipTaskbar();
    if (onEveryWorkspace_)
        markEveryWorkspace();
    // The band is asked for once the window is on the screen again.
    if (topMost_)
        windowHandle()->setFlag(Qt::WindowStaysOnTopHint, false);
    takeNoInputUntilExposed();
    // A user time as fresh as the window manager's last word, later than
    // any the user gave another window, so KWin does not hold the window
    // back and flag it; any the window had from before is older.
    const auto [userTime] = atoms(c, {"_NET_WM_USER_TIME"});
    if (time != XCB_CURRENT_TIME)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, userTime, XCB_ATOM_CARDINAL, 32, 1, &time);
    else
        xcb_delete_property(c, window, userTime);
    xcb_map_window(c, window);
    xcb_flush(c);
}

void FormWindow::askForEveryWorkspace()
{
    // The user may have put it on one workspace alone, from the window
    // manager's menu; brought forward, it is on the one the user is on.
    xcb_connection_t* c = connection();
    if (!c || !windowManagerRunning())
        return;
    const auto [desktop] = atoms(c, {"_NET_WM_DESKTOP"});
    sendToWindowManager(c, static_cast<xcb_window_t>(windowHandle()->winId()), desktop,
                        {AllWorkspaces, FromThePager, 0, 0, 0});
}

bool FormWindow::askToBeActivated()
{
    // As a pager asks: the window manager then also brings it back from
    // hiding it to show the desktop, which an application's own request
    // does not undo everywhere. Only ever done for the user's own action.
    xcb_connection_t* c = connection();
    if (!c || !windowManagerRunning())
        return false;
    const auto [active] = atoms(c, {"_NET_ACTIVE_WINDOW"});
    sendToWindowManager(c, static_cast<xcb_window_t>(windowHandle()->winId()), active,
                        {FromThePager, XCB_CURRENT_TIME, 0, 0, 0});
    return true;
}

void FormWindow::markDialogFunctions(bool minButton, bool maxButton)
{
    // Qt gives a fixed dialog the Motif function to resize it, and leaves
    // the functions to minimise and maximise to the decorations alone;
    // window managers that go by the functions (IceWM) then offer them.
    // The functions and decorations here are the design's: moved and
    // closed, with a title and its menu, and the two buttons only when the
    // design has them. Qt writes these hints only when the window's flags
    // change, which a dialog's never do once it is made.
    xcb_connection_t* c = connection();
    if (!c)
        return;
    enum : std::uint32_t { Functions = 1, Decorations = 2 };
    enum : std::uint32_t { Move = 4, MinimiseFunction = 8, MaximiseFunction = 16, Close = 32 };
    enum : std::uint32_t { Border = 2, Title = 8, Menu = 16, MinimiseButton = 32, MaximiseButton = 64 };
    std::uint32_t hints[5] = {Functions | Decorations, Move | Close, Border | Title | Menu, 0, 0};
    if (minButton) {
        hints[1] |= MinimiseFunction;
        hints[2] |= MinimiseButton;
    }
    if (maxButton) {
        hints[1] |= MaximiseFunction;
        hints[2] |= MaximiseButton;
    }
    const auto [motif] = atoms(c, {"_MOTIF_WM_HINTS"});
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(winId()), motif, motif, 32, 5, hints);
    xcb_flush(c);
}

} // namespace platform::qt
