// The notification-area icon, as the shell keeps it: one entry per window
// and identifier, changed by the fields a record's flags name, with mouse
// activity sent to the window as the record's callback message.
#include "../backend.h"
#include "../winapi.h"
#include "../events.h"
#include "../testing.h"
#include "formwindow.h"
#include "qtbackend.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace platform::backend {

namespace {

struct TrayEntry {
    NotifyIcon data;
    std::unique_ptr<QSystemTrayIcon> icon;
};

using Key = std::pair<HWND, UINT>;

std::map<Key, TrayEntry>& entries()
{
    static std::map<Key, TrayEntry> table;
    return table;
}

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

void send(const NotifyIcon& data, UINT mouseMessage)
{
    if (data.uFlags & NIF_MESSAGE)
        events::WindowProc(data.hWnd, data.uCallbackMessage, data.uID, static_cast<LPARAM>(mouseMessage));
}

// What Qt reports about the mouse over the icon, as the mouse messages a
// shell sends for it. Qt reports presses; the release that follows each is
// sent with it. A StatusNotifierItem host never reports a double click, only
// its primary activation, which therefore stands for the double click.
void dispatch(Key key, QSystemTrayIcon::ActivationReason reason)
{
    auto found = entries().find(key);
    if (found == entries().end())
        return;
    const NotifyIcon data = found->second.data;   // a handler may delete the entry
    std::vector<UINT> messages;
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        if (throughStatusNotifier())
            messages = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
        else
            messages = {WM_LBUTTONDOWN, WM_LBUTTONUP};
        break;
    case QSystemTrayIcon::DoubleClick:
        messages = {WM_LBUTTONDBLCLK, WM_LBUTTONUP};
        break;
    case QSystemTrayIcon::Context:
        messages = {WM_RBUTTONDOWN, WM_RBUTTONUP};
        break;
    case QSystemTrayIcon::MiddleClick:
        messages = {WM_MBUTTONDOWN, WM_MBUTTONUP};
        break;
    default:
        break;
    }
    for (UINT m : messages)
        send(data, m);
}

void apply(TrayEntry& entry)
{
    QSystemTrayIcon& icon = *entry.icon;
    icon.setIcon(qt::iconFor(entry.data.hIcon));
    icon.setToolTip(QString::fromStdString(entry.data.tip));
}

// No Qt icon outlives the event loop: deleted after the application, an
// icon would reach for a window system that is gone.
void dropAllOnQuit()
{
    static bool connected = false;
    if (connected)
        return;
    connected = true;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        std::vector<std::unique_ptr<QSystemTrayIcon>> icons;
        for (auto& [key, entry] : entries())
            icons.push_back(std::move(entry.icon));
    });
}

// Made before the window it belongs to is first on the screen, with no tray
// host running, a Qt tray icon has been seen to leave Qt believing the window
// sits at (0, 0) for the rest of the run. So the icon waits for the window: until the
// window system has shown it (exposed it), or for two seconds at most when
// the window is not on the screen, and at once for a window that is hidden.
bool windowSettled(HWND hWnd)
{
    Form* form = events::FormOf(hWnd);
    auto* window = form ? static_cast<qt::FormWindow*>(form->peer()) : nullptr;
    if (!window || !window->isVisible())
        return true;
    return window->windowHandle() && window->windowHandle()->isExposed();
}

constexpr int SettleStepMs = 20;
constexpr int SettleTries = 100;

void materialise(Key key, int triesLeft)
{
    auto it = entries().find(key);
    if (it == entries().end() || it->second.icon)
        return;
    if (triesLeft > 0 && !windowSettled(key.first)) {
        QTimer::singleShot(SettleStepMs, qApp, [key, triesLeft] { materialise(key, triesLeft - 1); });
        return;
    }
    TrayEntry& entry = it->second;
    throughStatusNotifier();   // settled before Qt makes its first icon
    dropAllOnQuit();
    entry.icon = std::make_unique<QSystemTrayIcon>();
    // The handlers run after Qt's own event is over: the clock menu can end
    // the program and delete this icon, which Qt is still delivering from.
    QObject::connect(entry.icon.get(), &QSystemTrayIcon::activated, qApp,
                     [key](QSystemTrayIcon::ActivationReason reason) { dispatch(key, reason); },
                     Qt::QueuedConnection);
    apply(entry);
    entry.icon->show();
}

} // namespace

bool notifyIcon(std::uint32_t message, const NotifyIcon& data)
{
    const Key key{data.hWnd, data.uID};
    auto it = entries().find(key);
    switch (message) {
    case NIM_ADD: {
        if (it != entries().end() || !events::FormOf(data.hWnd))
            return false;
        TrayEntry entry;
        entry.data = data;
        if (!(data.uFlags & NIF_MESSAGE)) entry.data.uCallbackMessage = 0;
        if (!(data.uFlags & NIF_ICON)) entry.data.hIcon = 0;
        if (!(data.uFlags & NIF_TIP)) entry.data.tip.clear();
        entries().emplace(key, std::move(entry));
        // The Qt icon is made once the event loop runs and the window is
        // on the screen (see windowSettled).
        QTimer::singleShot(0, qApp, [key] { materialise(key, SettleTries); });
        return true;
    }
    case NIM_MODIFY: {
        if (it == entries().end())
            return false;
        NotifyIcon& d = it->second.data;
        d.uFlags |= data.uFlags;
        if (data.uFlags & NIF_MESSAGE) d.uCallbackMessage = data.uCallbackMessage;
        if (data.uFlags & NIF_ICON) d.hIcon = data.hIcon;
        if (data.uFlags & NIF_TIP) d.tip = data.tip;
        if (it->second.icon)
            apply(it->second);
        return true;
    }
    case NIM_DELETE: {
        if (it == entries().end())
            return false;
        // The Qt icon goes from the screen with its object, once it is out
        // of the table.
        TrayEntry gone = std::move(it->second);
        entries().erase(it);
        return true;
    }
    default:
        return false;
    }
}

void removeIconsOf(HWND hWnd)
{
    // Deleting a Qt icon can run events (a StatusNotifierItem says goodbye
    // over D-Bus), and those may look into the table: take the icons out
    // first, and let them go when the table is whole again.
    std::vector<TrayEntry> gone;
    for (auto it = entries().begin(); it != entries().end();) {
        if (it->first.first == hWnd) {
            gone.push_back(std::move(it->second));
            it = entries().erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace platform::backend

namespace platform::testing {

std::size_t TrayIcons() { return backend::entries().size(); }

std::optional<TrayIconState> TrayIconOf(HWND hWnd, std::uint32_t uID)
{
    auto it = backend::entries().find({hWnd, uID});
    if (it == backend::entries().end())
        return std::nullopt;
    TrayIconState state;
    state.icon = it->second.data.hIcon;
    state.tip = it->second.data.tip;
    if (const QSystemTrayIcon* icon = it->second.icon.get()) {
        state.made = true;
        state.tip = icon->toolTip().toStdString();
        state.hasImage = !icon->icon().isNull();
    }
    return state;
}

bool ReportTrayActivity(HWND hWnd, std::uint32_t uID, TrayReport report)
{
    auto it = backend::entries().find({hWnd, uID});
    if (it == backend::entries().end() || !it->second.icon)
        return false;
    static constexpr QSystemTrayIcon::ActivationReason reasons[] = {
        QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::Context,
        QSystemTrayIcon::MiddleClick};
    emit it->second.icon->activated(reasons[static_cast<int>(report)]);
    return true;
}

void AssumeStatusNotifierHost(std::optional<bool> sni) { backend::assumedStatusNotifier() = sni; }

} // namespace platform::testing
