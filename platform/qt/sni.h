// The notification-area icon where a StatusNotifierItem host shows it: an
// item of the program's own on the session bus (org.kde.StatusNotifierItem),
// with the menu a right click on the icon opens exported beside it
// (com.canonical.dbusmenu), for the hosts that show that menu themselves.
#pragma once

#include "../seam/backend.h"
#include "../seam/hostmenu.h"

#include <QDBusConnection>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace platform::qt {

class StatusNotifierItem {
public:
    // What the host asks for, handed on once its call is answered.
    enum class Request { Activate, SecondaryActivate, ContextMenu };
    struct Calls {
        hostmenu::Layout::Ask askMenu; // which menu a right click opens
        // With the startup identifier the host gave for an activation, or "".
        std::function<void(Request, const std::string& token)> request;
        std::function<void(const Menu*)> choose; // an item clicked in the exported menu
    };

    StatusNotifierItem(const backend::NotifyIcon& data, Calls calls);
    ~StatusNotifierItem();
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    void update(const backend::NotifyIcon& data);
    // Asks again which menu a right click opens, and tells the hosts when
    // it changed; true then.
    bool refreshMenu();

    // What the item shows and whom it calls, as the test seams read them.
    const backend::NotifyIcon& record() const { return data_; }
    const Calls& calls() const { return calls_; }

private:
    class ItemObject;
    class MenuObject;

    void registerWithWatcher();
    void registerAgainIfDropped();
    void emitSignal(const QString& path, const QString& interface, const QString& name,
                    const QVariantList& arguments = {});

    backend::NotifyIcon data_;
    Calls calls_;
    hostmenu::Layout menu_;
    bool exportsMenu_ = false; // decided once: hosts read the item's Menu as it registers
    QDBusConnection bus_;
    QString service_;
    std::unique_ptr<ItemObject> item_;
    std::unique_ptr<MenuObject> menuObject_;
    std::unique_ptr<QObject> guard_; // the watcher's comings and goings, for this item only
    std::unique_ptr<QTimer> dropped_; // a watcher's word that an item went, looked into a moment later
    int registeredAgain_ = 0; // since the watcher came
};

} // namespace platform::qt
