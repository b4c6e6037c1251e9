// The notification area on Qt: each icon of the run time's table (shell.h)
// shown through a StatusNotifierItem host as an item of the program's
// own (sni.h), which also exports the menu a right click opens, or else
// docked over XEmbed as a QSystemTrayIcon. What the host or Qt reports
// about the mouse becomes the mouse messages a shell sends for them.
#include "../backend.h"
#include "../formcore.h"
#include "../menus.h"
#include "../shell.h"
#include "../messages.h"
#include "../windowtable.h"
#include "qtbackend.h"
#include "sni.h"
#include "window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace platform::qt {

namespace {

// Whether the icons show through a StatusNotifierItem host rather than
// docking over XEmbed: through a host if the session bus has a watcher that
// says, in a property it declares, that a host is registered. Asked once,
// as the first icon is made, the way Qt asks and caches for its own first
// icon, so that the QSystemTrayIcons made for XEmbed are of the same mind
// for the whole run.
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

bool throughStatusNotifier()
{
    if (assumedStatusNotifierHost)
        return *assumedStatusNotifierHost;
    static const bool sni = askStatusNotifierHost();
    return sni;
}

shell::NotificationArea& area()
{
    return shell::Icons();
}

// Made before the window it belongs to is first on the screen, with no tray
// host running, a Qt tray icon has been seen to leave Qt believing the window
// sits at (0, 0) for the rest of the run. So the icon waits for the window: until the
// window system has shown it (exposed it), or for two seconds at most when
// the window is not on the screen, and at once for a window that is hidden.
bool windowSettled(Handle hWnd)
{
    Form* form = FormOf(hWnd);
    auto* window = form ? static_cast<FormWindow*>(CoreOf(*form).window()) : nullptr;
    if (!window || !window->visible())
        return true;
    return window->windowHandle() && window->windowHandle()->isExposed();
}

constexpr int SettleStepMs = 20;
constexpr int SettleTries = 100;

void dispatch(Handle hWnd, std::uint32_t uID, QSystemTrayIcon::ActivationReason reason);
void chooseFrom(Handle hWnd, std::uint32_t uID, const Menu* item);
void refreshExportedMenusLater();

class TrayIcon;
std::vector<TrayIcon*>& exporting()
{
    static std::vector<TrayIcon*> icons; // those shown through a StatusNotifierItem host
    return icons;
}

class TrayIcon : public backend::IconPeer {
public:
    explicit TrayIcon(const backend::NotifyIcon& data) : hWnd_(data.hWnd), uID_(data.uID), data_(data)
    {
        // Made once the event loop runs and the window is on the screen.
        QTimer::singleShot(0, &guard_, [this] { materialise(SettleTries); });
    }

    ~TrayIcon() override { std::erase(exporting(), this); }

    bool update(const backend::NotifyIcon& data) override
    {
        data_ = data;
        if (qtIcon_)
            apply();
        if (item_)
            item_->update(data);
        return true;
    }

    void refreshMenu()
    {
        if (item_)
            item_->refreshMenu();
    }

    TrayIconShown shown() const
    {
        if (qtIcon_)
            return {true, qtIcon_->toolTip().toStdString(), !qtIcon_->icon().isNull()};
        if (item_)
            return {true, item_->tip(), item_->hasImage()};
        return {};
    }

    bool report(QSystemTrayIcon::ActivationReason reason)
    {
        if (qtIcon_)
            emit qtIcon_->activated(reason);
        else if (item_)
            post(hWnd_, uID_, reason);
        return qtIcon_ || item_;
    }

private:
    void materialise(int triesLeft)
    {
        if (triesLeft > 0 && !windowSettled(hWnd_)) {
            QTimer::singleShot(SettleStepMs, &guard_, [this, triesLeft] { materialise(triesLeft - 1); });
            return;
        }
        if (throughStatusNotifier()) {
            makeItem();
            return;
        }
        // The docked icon is a window of its own, and Qt closes an open menu
        // when it shows one: a right click in the moment before the bell
        // docked lost its menu. The bell waits for the menu to close.
        if (QApplication::activePopupWidget()) {
            QTimer::singleShot(SettleStepMs, &guard_, [this] { materialise(0); });
            return;
        }
        makeQtIcon();
    }

    void makeItem()
    {
        const Handle hWnd = hWnd_;
        const std::uint32_t uID = uID_;
        StatusNotifierItem::Calls calls{
            [hWnd, uID] { return area().menuOf(hWnd, uID); },
            [hWnd, uID](StatusNotifierItem::Request request) { post(hWnd, uID, reasonFor(request)); },
            [hWnd, uID](const Menu* item) { QTimer::singleShot(0, qApp, [=] { chooseFrom(hWnd, uID, item); }); },
        };
        item_ = std::make_unique<StatusNotifierItem>(data_, std::move(calls));
        exporting().push_back(this);
        WatchMenuChecks(refreshExportedMenusLater);
    }

    void makeQtIcon()
    {
        qtIcon_ = std::make_unique<QSystemTrayIcon>();
        const Handle hWnd = hWnd_;
        const std::uint32_t uID = uID_;
        QObject::connect(
            qtIcon_.get(), &QSystemTrayIcon::activated, qApp,
            [hWnd, uID](QSystemTrayIcon::ActivationReason reason) { dispatch(hWnd, uID, reason); },
            Qt::QueuedConnection);
        apply();
        qtIcon_->show();
    }

    void apply()
    {
        qtIcon_->setIcon(iconFor(data_.hIcon));
        qtIcon_->setToolTip(QString::fromStdString(data_.tip));
    }

    static QSystemTrayIcon::ActivationReason reasonFor(StatusNotifierItem::Request request)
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
    static void post(Handle hWnd, std::uint32_t uID, QSystemTrayIcon::ActivationReason reason)
    {
        QTimer::singleShot(0, qApp, [=] { dispatch(hWnd, uID, reason); });
    }

    Handle hWnd_;
    std::uint32_t uID_;
    backend::NotifyIcon data_;
    std::unique_ptr<StatusNotifierItem> item_;
    std::unique_ptr<QSystemTrayIcon> qtIcon_;
    QObject guard_; // what is still to come for this icon goes with it
};

// What the host or Qt reports about the mouse over the icon, as the mouse
// messages a shell sends for it. Qt reports presses; the release that
// follows each is sent with it. A StatusNotifierItem host never reports a
// double click, only its primary activation, which therefore stands for the
// double click.
void dispatch(Handle hWnd, std::uint32_t uID, QSystemTrayIcon::ActivationReason reason)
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

TrayIcon* iconOf(Handle hWnd, std::uint32_t uID)
{
    return static_cast<TrayIcon*>(area().peer(hWnd, uID));
}

// An item clicked in the menu the host showed: the right click again, with
// that item chosen; the host then sees what the Click changed.
void chooseFrom(Handle hWnd, std::uint32_t uID, const Menu* item)
{
    area().chooseFrom(hWnd, uID, item);
    if (TrayIcon* icon = iconOf(hWnd, uID))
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

std::optional<bool> assumedStatusNotifierHost;

std::optional<TrayIconShown> trayIconShown(Handle hWnd, std::uint32_t uID)
{
    const TrayIcon* peer = iconOf(hWnd, uID);
    if (!peer)
        return std::nullopt;
    return peer->shown();
}

bool reportTrayActivity(Handle hWnd, std::uint32_t uID, QSystemTrayIcon::ActivationReason reason)
{
    TrayIcon* peer = iconOf(hWnd, uID);
    return peer && peer->report(reason);
}

} // namespace platform::qt

namespace platform::backend {

std::unique_ptr<IconPeer> makeIconPeer(const NotifyIcon& icon)
{
    return std::make_unique<qt::TrayIcon>(icon);
}

} // namespace platform::backend
