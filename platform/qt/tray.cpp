// The notification area on Qt (tray.h). An item of the program's own also
// exports the menu a right click opens; which way an icon shows follows
// the session as its hosts come and go. What the host or Qt reports about
// the mouse becomes the mouse messages a shell sends for them.
#include "tray.h"

#include "../messages.h"
#include "../seam/runtime.h"
#include "qtbackend.h"
#include "window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <string>
#include <vector>

namespace platform::qt {

namespace {

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");
constexpr int BusAnswerMs = 2000; // a watcher that does not answer by then has no host

bool offTheScreen()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// Whether an XEmbed tray holds the screen's tray selection now.
bool xembedTrayThere()
{
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    const auto [tray] = atoms(c, {"_NET_SYSTEM_TRAY_S0"});
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, tray), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

// Made before the window it belongs to is first on the screen, with no tray
// host running, a Qt tray icon has been seen to leave Qt believing the window
// sits at (0, 0) for the rest of the run. So the icon waits for the window: until the
// window system has shown it (exposed it), or for two seconds at most when
// the window is not on the screen, and at once for a window that is hidden.
bool windowSettled(Handle hWnd)
{
    auto* window = static_cast<FormWindow*>(WindowOf(hWnd));
    if (!window || !window->visible())
        return true;
    return window->windowHandle() && window->windowHandle()->isExposed();
}

constexpr int SettleStepMs = 20;
constexpr int SettleTries = 100;

std::vector<TrayIcon*>& icons()
{
    static std::vector<TrayIcon*> all;
    return all;
}

std::vector<TrayIcon*>& exporting()
{
    static std::vector<TrayIcon*> icons; // those shown through a StatusNotifierItem host
    return icons;
}

void followTheSession()
{
    const std::vector<TrayIcon*> all = icons();
    for (TrayIcon* icon : all)
        if (std::find(icons().begin(), icons().end(), icon) != icons().end())
            icon->follow();
}

// What the host or Qt reports about the mouse over the icon, as the mouse
// messages a shell sends for it. Qt reports presses; the release that
// follows each is sent with it. A StatusNotifierItem host never reports a
// double click, only its primary activation, which therefore stands for the
// double click.
void dispatch(Handle hWnd, std::uint32_t uID, QSystemTrayIcon::ActivationReason reason, Route from)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        if (from == Route::StatusNotifier)
            events::IconActivity(hWnd, uID, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP});
        else
            events::IconActivity(hWnd, uID, {WM_LBUTTONDOWN, WM_LBUTTONUP});
        break;
    case QSystemTrayIcon::DoubleClick:
        events::IconActivity(hWnd, uID, {WM_LBUTTONDBLCLK, WM_LBUTTONUP});
        break;
    case QSystemTrayIcon::Context:
        events::IconActivity(hWnd, uID, {WM_RBUTTONDOWN, WM_RBUTTONUP});
        break;
    case QSystemTrayIcon::MiddleClick:
        events::IconActivity(hWnd, uID, {WM_MBUTTONDOWN, WM_MBUTTONUP});
        break;
    default:
        break;
    }
}

QSystemTrayIcon::ActivationReason reasonFor(StatusNotifierItem::Request request)
{
    switch (request) {
    case StatusNotifierItem::Request::Activate:
        return QSystemTrayIcon::Trigger;
    case StatusNotifierItem::Request::SecondaryActivate:
        return QSystemTrayIcon::MiddleClick;
    case StatusNotifierItem::Request::ContextMenu:
        return QSystemTrayIcon::Context;
    }
    return QSystemTrayIcon::Unknown;
}

// The handlers run after the event or the call that reported the
// activity is over: the clock menu can end the program and delete this
// icon, which is still delivering it.
void post(Handle hWnd, std::uint32_t uID, QSystemTrayIcon::ActivationReason reason, Route from)
{
    QTimer::singleShot(0, qApp, [=] { dispatch(hWnd, uID, reason, from); });
}

// The startup identifier a host gave with an activation (on Wayland an
// XDG activation token), set on the window as X11 startup notification has
// it: the window manager then lets the activation through as the user's
// own, as it does for a program started from its launcher. The sequence
// is told it is over, as the program it started would.
void useStartupId(Handle hWnd, const std::string& id)
{
    xcb_connection_t* c = connection();
    auto* window = static_cast<FormWindow*>(WindowOf(hWnd));
    if (!c || !window || !window->windowHandle())
        return;
    const auto w = xcb_window_t(window->winId());
    const auto [startupId, utf8, begin, more] =
        atoms(c, {"_NET_STARTUP_ID", "UTF8_STRING", "_NET_STARTUP_INFO_BEGIN", "_NET_STARTUP_INFO"});
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, startupId, utf8, 8, std::uint32_t(id.size()), id.data());
    std::string message = "remove: ID=\"";
    for (char ch : id) {
        if (ch == '"' || ch == '\\')
            message += '\\';
        message += ch;
    }
    message += "\"";
    message += '\0';
    for (std::size_t at = 0; at < message.size(); at += 20) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 8;
        e.window = w;
        e.type = at == 0 ? begin : more;
        std::memcpy(e.data.data8, message.data() + at, std::min<std::size_t>(20, message.size() - at));
        xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&e));
    }
    xcb_flush(c);
}

// An item clicked in the menu the host showed: the right click again, with
// that item chosen; the host then sees what the Click changed.
void chooseFrom(Handle hWnd, std::uint32_t uID, const Menu* item)
{
    events::IconMenuChosen(hWnd, uID, item);
    if (TrayIcon* icon = trayIconOf(hWnd, uID))
        icon->refreshMenu();
}

// Check marks change inside a Click, in the middle of the window's handler
// for a click: the hosts are told once that is over, and once however many
// changed.
void refreshExportedMenusLater()
{
    static bool pending = false;
    if (pending || exporting().empty())
        return;
    pending = true;
    QTimer::singleShot(0, qApp, [] {
        pending = false;
        const std::vector<TrayIcon*> icons = exporting();
        for (TrayIcon* icon : icons)
            if (std::find(exporting().begin(), exporting().end(), icon) != exporting().end())
                icon->refreshMenu();
    });
}

} // namespace

Hosts& Hosts::get()
{
    static auto* hosts = new Hosts; // lives as long as the application's connections
    return *hosts;
}

void Hosts::follow(std::function<void()> changed)
{
    changed_ = std::move(changed);
    if (started_)
        return;
    started_ = true;
    if (offTheScreen()) {
        route_ = Route::XEmbed;
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        auto* watcher = new QDBusServiceWatcher(
            WatcherService, bus,
            QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, &guard_);
        QObject::connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, &guard_, [this] { askBus(); });
        // A host that comes or goes while the watcher stays (Plasma's
        // shell restarting under kded). QtDBus delivers a bus signal to
        // a slot only: the timer's, which asks again.
        hostsChanged_.setSingleShot(true);
        hostsChanged_.setInterval(0);
        QObject::connect(&hostsChanged_, &QTimer::timeout, &guard_, [this] { askBus(); });
        for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
            bus.connect(WatcherService, WatcherPath, WatcherService, QLatin1String(signal), &hostsChanged_,
                        SLOT(start()));
    }
    if (connection())
        QCoreApplication::instance()->installNativeEventFilter(this);
    askBus();
}

// Whether the watcher, if there is one, has a host, asked without waiting
// for the answer: the hands go on meanwhile.
void Hosts::askBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        hostOnBus_ = false;
        decide();
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        WatcherService, WatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << WatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    const int asked = ++asked_;
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(get, BusAnswerMs), &guard_);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, &guard_, [this, asked](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (asked == asked_) // else a later question is under way
            answered(QDBusPendingReply<QDBusVariant>(*w));
    });
}

// A watcher too busy to answer in time (a shell still starting) is asked
// again, and meanwhile the icons stay as they are: it is there, and its
// host most likely with it.
void Hosts::answered(const QDBusPendingReply<QDBusVariant>& reply)
{
    const QDBusError::ErrorType error = reply.isError() ? reply.error().type() : QDBusError::NoError;
    if (error == QDBusError::NoReply || error == QDBusError::Timeout || error == QDBusError::TimedOut) {
        QTimer::singleShot(0, &guard_, [this] { askBus(); });
        if (route_)
            return;
    }
    hostOnBus_ = reply.isValid() && reply.value().variant().toBool();
    decide();
}

void Hosts::decide()
{
    std::optional<Route> now = route_;
    if (hostOnBus_.value_or(false))
        now = Route::StatusNotifier;
    else if (!route_ || xembedTrayThere())
        now = Route::XEmbed;
    if (now == route_)
        return;
    route_ = now;
    if (changed_)
        changed_();
}

// A tray that takes the screen's selection says so to every client with a
// MANAGER message on the root window.
bool Hosts::nativeEventFilter(const QByteArray& type, void* message, qintptr*)
{
    if (type != "xcb_generic_event_t" || route_ != Route::StatusNotifier || hostOnBus_.value_or(true))
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (m->format == 32 && m->type == manager())
        QTimer::singleShot(0, &guard_, [this] { decide(); });
    return false;
}

xcb_atom_t Hosts::manager()
{
    if (!manager_)
        manager_ = atoms(connection(), {"MANAGER"})[0];
    return manager_;
}

TrayIcon::TrayIcon(const backend::NotifyIcon& data) : hWnd_(data.hWnd), uID_(data.uID), data_(data)
{
    icons().push_back(this);
    Hosts::get().follow(followTheSession);
    // Made once the event loop runs and the window is on the screen.
    QTimer::singleShot(0, &guard_, [this] { materialise(SettleTries); });
}

TrayIcon::~TrayIcon()
{
    std::erase(icons(), this);
    std::erase(exporting(), this);
}

bool TrayIcon::update(const backend::NotifyIcon& data)
{
    data_ = data;
    if (qtIcon_)
        apply();
    if (item_)
        item_->update(data);
    return true;
}

void TrayIcon::refreshMenu()
{
    if (item_)
        item_->refreshMenu();
}

void TrayIcon::follow()
{
    if (settled_)
        showThrough();
}

void TrayIcon::materialise(int triesLeft)
{
    if (triesLeft > 0 && !windowSettled(hWnd_)) {
        QTimer::singleShot(SettleStepMs, &guard_, [this, triesLeft] { materialise(triesLeft - 1); });
        return;
    }
    settled_ = true;
    showThrough();
}

void TrayIcon::showThrough()
{
    const std::optional<Route> route = Hosts::get().route();
    if (!route)
        return; // followed once the bus has answered
    if (*route == Route::StatusNotifier) {
        qtIcon_.reset();
        if (!item_)
            makeItem();
        return;
    }
    if (qtIcon_)
        return;
    // The docked icon is a window of its own, and Qt closes an open menu
    // when it shows one: a right click in the moment before the bell
    // docked lost its menu. The bell waits for the menu to close.
    if (QApplication::activePopupWidget()) {
        QTimer::singleShot(SettleStepMs, &guard_, [this] { showThrough(); });
        return;
    }
    dropItem();
    makeQtIcon();
}

void TrayIcon::makeItem()
{
    const Handle hWnd = hWnd_;
    const std::uint32_t uID = uID_;
    StatusNotifierItem::Calls calls{
        [hWnd, uID] { return IconMenu(hWnd, uID); },
        [hWnd, uID](StatusNotifierItem::Request request, const std::string& token) {
            if (!token.empty())
                useStartupId(hWnd, token);
            post(hWnd, uID, reasonFor(request), Route::StatusNotifier);
        },
        [hWnd, uID](const Menu* item) { QTimer::singleShot(0, qApp, [=] { chooseFrom(hWnd, uID, item); }); },
    };
    item_ = std::make_unique<StatusNotifierItem>(data_, std::move(calls));
    exporting().push_back(this);
    WatchMenuChecks(refreshExportedMenusLater);
}

void TrayIcon::dropItem()
{
    std::erase(exporting(), this);
    item_.reset();
}

void TrayIcon::makeQtIcon()
{
    qtIcon_ = std::make_unique<QSystemTrayIcon>();
    const Handle hWnd = hWnd_;
    const std::uint32_t uID = uID_;
    QObject::connect(
        qtIcon_.get(), &QSystemTrayIcon::activated, qApp,
        [hWnd, uID](QSystemTrayIcon::ActivationReason reason) { dispatch(hWnd, uID, reason, Route::XEmbed); },
        Qt::QueuedConnection);
    apply();
    qtIcon_->show();
}

void TrayIcon::apply()
{
    qtIcon_->setIcon(trayIconFor(data_.hIcon));
    qtIcon_->setToolTip(QString::fromStdString(data_.tip));
}

TrayIcon* trayIconOf(Handle hWnd, std::uint32_t uID)
{
    for (TrayIcon* icon : icons())
        if (icon->is(hWnd, uID))
            return icon;
    return nullptr;
}

} // namespace platform::qt

namespace platform::backend {

std::unique_ptr<IconPeer> makeIconPeer(const NotifyIcon& icon)
{
    return std::make_unique<qt::TrayIcon>(icon);
}

} // namespace platform::backend
