// The notification area on Qt: the run time's table of icons (shell.h),
// each shown as a QSystemTrayIcon, whose reports about the mouse become the
// mouse messages a shell sends for them.
#include "../backend.h"
#include "../events.h"
#include "../shell.h"
#include "../winapi.h"
#include "qtbackend.h"
#include "testing.h"
#include "window.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <optional>

namespace platform::qt {

namespace {

// Whether Qt shows its icons through a StatusNotifierItem host rather than
// docking them over XEmbed. Qt decides once, when it makes its first icon:
// through a host if the session bus has a watcher that says, in a property
// it declares, that a host is registered. This asks the same way at the same
// moment, so both agree for the whole run.
bool askStatusNotifierHost()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (!bus.interface()->isServiceRegistered(watcher))
        return false;
    QDBusInterface host(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
    return host.isValid() && host.property("IsStatusNotifierHostRegistered").toBool();
}

std::optional<bool>& assumedStatusNotifier()
{
    static std::optional<bool> assumed;   // set by tests only
    return assumed;
}

bool throughStatusNotifier()
{
    if (assumedStatusNotifier())
        return *assumedStatusNotifier();
    static const bool sni = askStatusNotifierHost();
    return sni;
}

shell::NotificationArea& area();

// Made before the window it belongs to is first on the screen, with no tray
// host running, a Qt tray icon has been seen to leave Qt believing the window
// sits at (0, 0) for the rest of the run. So the icon waits for the window: until the
// window system has shown it (exposed it), or for two seconds at most when
// the window is not on the screen, and at once for a window that is hidden.
bool windowSettled(Handle hWnd)
{
    Form* form = events::FormOf(hWnd);
    auto* window = form ? static_cast<FormWindow*>(form->window()) : nullptr;
    if (!window || !window->visible())
        return true;
    return window->windowHandle() && window->windowHandle()->isExposed();
}

constexpr int SettleStepMs = 20;
constexpr int SettleTries = 100;

class TrayIcon : public shell::IconPeer {
public:
    explicit TrayIcon(const backend::NotifyIcon& data) : hWnd_(data.hWnd), uID_(data.uID), data_(data)
    {
        // Made once the event loop runs and the window is on the screen.
        QTimer::singleShot(0, &guard_, [this] { materialise(SettleTries); });
    }

    void update(const backend::NotifyIcon& data) override
    {
        data_ = data;
        if (icon_)
            apply();
    }

    const QSystemTrayIcon* icon() const { return icon_.get(); }

    bool report(QSystemTrayIcon::ActivationReason reason)
    {
        if (!icon_)
            return false;
        emit icon_->activated(reason);
        return true;
    }

private:
    void materialise(int triesLeft)
    {
        if (triesLeft > 0 && !windowSettled(hWnd_)) {
            QTimer::singleShot(SettleStepMs, &guard_, [this, triesLeft] { materialise(triesLeft - 1); });
            return;
        }
        throughStatusNotifier();   // settled before Qt makes its first icon
        icon_ = std::make_unique<QSystemTrayIcon>();
        // The handlers run after Qt's own event is over: the clock menu can end
        // the program and delete this icon, which Qt is still delivering from.
        const Handle hWnd = hWnd_;
        const std::uint32_t uID = uID_;
        QObject::connect(icon_.get(), &QSystemTrayIcon::activated, qApp,
                         [hWnd, uID](QSystemTrayIcon::ActivationReason reason) { dispatch(hWnd, uID, reason); },
                         Qt::QueuedConnection);
        apply();
        icon_->show();
    }

    void apply()
    {
        icon_->setIcon(iconFor(data_.hIcon));
        icon_->setToolTip(QString::fromStdString(data_.tip));
    }

    // What Qt reports about the mouse over the icon, as the mouse messages a
    // shell sends for it. Qt reports presses; the release that follows each is
    // sent with it. A StatusNotifierItem host never reports a double click, only
    // its primary activation, which therefore stands for the double click.
    static void dispatch(Handle hWnd, std::uint32_t uID, QSystemTrayIcon::ActivationReason reason)
    {
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            if (throughStatusNotifier())
                area().report(hWnd, uID, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP});
            else
                area().report(hWnd, uID, {WM_LBUTTONDOWN, WM_LBUTTONUP});
            break;
        case QSystemTrayIcon::DoubleClick:
            area().report(hWnd, uID, {WM_LBUTTONDBLCLK, WM_LBUTTONUP});
            break;
        case QSystemTrayIcon::Context:
            area().report(hWnd, uID, {WM_RBUTTONDOWN, WM_RBUTTONUP});
            break;
        case QSystemTrayIcon::MiddleClick:
            area().report(hWnd, uID, {WM_MBUTTONDOWN, WM_MBUTTONUP});
            break;
        default:
            break;
        }
    }

    Handle hWnd_;
    std::uint32_t uID_;
    backend::NotifyIcon data_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    QObject guard_;   // what is still to come for this icon goes with it
};

// Never destroyed: a program that ends behind the run time's back (the
// window system went away) must not delete icons of a window system that
// is gone. The event loop's end takes them away (backend::finish).
shell::NotificationArea& area()
{
    static auto* icons = new shell::NotificationArea(
        [](const backend::NotifyIcon& data) { return std::make_unique<TrayIcon>(data); });
    return *icons;
}

TrayIcon* iconOf(Handle hWnd, std::uint32_t uID)
{
    return static_cast<TrayIcon*>(area().peer(hWnd, uID));
}

} // namespace

void dropTrayIcons()
{
    area().clear();
}

} // namespace platform::qt

namespace platform::backend {

bool notifyIcon(std::uint32_t message, const NotifyIcon& data)
{
    return qt::area().notify(message, data);
}

void removeIconsOf(Handle hWnd)
{
    qt::area().removeIconsOf(hWnd);
}

std::size_t trayIcons()
{
    return qt::area().size();
}

} // namespace platform::backend

namespace platform::testing {

std::optional<TrayIconState> TrayIconOf(Handle hWnd, std::uint32_t uID)
{
    const backend::NotifyIcon* icon = qt::area().find(hWnd, uID);
    if (!icon)
        return std::nullopt;
    return TrayIconState{icon->tip, icon->hIcon};
}

std::optional<QtTrayIcon> QtTrayIconOf(Handle hWnd, std::uint32_t uID)
{
    const qt::TrayIcon* peer = qt::iconOf(hWnd, uID);
    if (!peer)
        return std::nullopt;
    QtTrayIcon state;
    if (const QSystemTrayIcon* icon = peer->icon()) {
        state.made = true;
        state.tip = icon->toolTip().toStdString();
        state.hasImage = !icon->icon().isNull();
    }
    return state;
}

bool ReportTrayActivity(Handle hWnd, std::uint32_t uID, TrayReport report)
{
    qt::TrayIcon* peer = qt::iconOf(hWnd, uID);
    static constexpr QSystemTrayIcon::ActivationReason reasons[] = {
        QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::Context,
        QSystemTrayIcon::MiddleClick};
    return peer && peer->report(reasons[static_cast<int>(report)]);
}

void AssumeStatusNotifierHost(std::optional<bool> sni) { qt::assumedStatusNotifier() = sni; }

} // namespace platform::testing
