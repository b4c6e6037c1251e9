// The notification area on Qt (tray.cpp): each icon of the run time's
// table shown through a StatusNotifierItem host as an item of the
// program's own (sni.h), or else docked over XEmbed as a QSystemTrayIcon,
// whichever the session's hosts (Hosts) now offer. Declared here for the
// test seams too, which look at what shows.
#pragma once

#include "../seam/backend.h"
#include "sni.h"
#include "xcb.h"

#include <QAbstractNativeEventFilter>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace platform::qt {

// How the icons show: as items a StatusNotifierItem host shows, or docked
// into an XEmbed tray (or waiting, undocked, for one to come).
enum class Route { StatusNotifier, XEmbed };

// The session's notification areas as they come and go: a watcher on the
// session bus that says a host is registered, and an XEmbed tray on the
// screen. A host on the bus is preferred; with neither there, the icons
// stay as they are, for a panel that restarts to find them again (an item
// registers anew with a watcher that comes back, a docked icon docks again
// into a tray that does). Every change is told to the icons at once, so an
// icon shows through whichever came within the moment it took to ask.
//
// The QSystemTrayIcons made for XEmbed are only made while no host is on
// the bus: Qt, asked for its first icon, asks the bus too and keeps the
// answer for the run, and would otherwise make its own item for good.
class Hosts : public QAbstractNativeEventFilter {
public:
    static Hosts& get();

    // Known once the bus answered, or could not.
    std::optional<Route> route() const { return route_; }
    void follow(std::function<void()> changed);

    // For the test seams: the icons shown one way, and the session not
    // asked meanwhile, until given back (nullopt) to what it says.
    void assume(std::optional<Route> route)
    {
        static std::optional<std::pair<std::optional<Route>, bool>> own; // the session's, while one is assumed
        if (route && !own)
            own = std::pair(route_, started_);
        if (route) {
            route_ = route;
            started_ = true;
        } else if (own) {
            std::tie(route_, started_) = *own;
            own.reset();
        }
    }

private:
    Hosts() = default;

    void askBus();
    void answered(const QDBusPendingReply<QDBusVariant>& reply);
    void decide();
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override;
    xcb_atom_t manager();

    bool started_ = false;
    std::optional<bool> hostOnBus_;
    std::optional<Route> route_;
    int asked_ = 0;
    xcb_atom_t manager_ = XCB_NONE;
    std::function<void()> changed_;
    QTimer hostsChanged_;
    QObject guard_;
};

// One icon of the run time's table, as the session shows it now.
class TrayIcon : public backend::IconPeer {
public:
    explicit TrayIcon(const backend::NotifyIcon& data);
    ~TrayIcon() override;
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    bool update(const backend::NotifyIcon& data) override;
    bool is(Handle hWnd, std::uint32_t uID) const { return hWnd == hWnd_ && uID == uID_; }
    void refreshMenu();
    // Shown the way the session now has, once it is shown at all.
    void follow();

    // What shows it: Qt's docked icon, or the item; neither until the
    // window has settled on the screen.
    QSystemTrayIcon* qtIcon() const { return qtIcon_.get(); }
    const StatusNotifierItem* item() const { return item_.get(); }

private:
    void materialise(int triesLeft);
    void showThrough();
    void makeItem();
    void dropItem();
    void makeQtIcon();
    void apply();

    Handle hWnd_;
    std::uint32_t uID_;
    backend::NotifyIcon data_;
    bool settled_ = false;
    std::unique_ptr<StatusNotifierItem> item_;
    std::unique_ptr<QSystemTrayIcon> qtIcon_;
    QObject guard_; // what is still to come for this icon goes with it
};

// The icon shown for the record (hWnd, uID), or nullptr.
TrayIcon* trayIconOf(Handle hWnd, std::uint32_t uID);

} // namespace platform::qt
