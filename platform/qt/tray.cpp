// The notification-area icon, as the shell keeps it: one entry per window
// and identifier, changed by the fields a record's flags name, with mouse
// activity sent to the window as the record's callback message.
#include "../backend.h"
#include "../events.h"
#include "qtbackend.h"

#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <map>
#include <memory>

namespace platform::backend {

namespace {

struct TrayEntry {
    NotifyIcon data;
    std::unique_ptr<QSystemTrayIcon> icon;
};

std::map<std::pair<HWND, UINT>, TrayEntry>& entries()
{
    static std::map<std::pair<HWND, UINT>, TrayEntry> table;
    return table;
}

void send(const NotifyIcon& data, UINT mouseMessage)
{
    if (data.uFlags & NIF_MESSAGE || data.uCallbackMessage != 0)
        events::WindowProc(data.hWnd, data.uCallbackMessage, data.uID, static_cast<LPARAM>(mouseMessage));
}

void apply(TrayEntry& entry)
{
    QSystemTrayIcon& icon = *entry.icon;
    icon.setIcon(qt::iconFor(entry.data.hIcon));
    icon.setToolTip(QString::fromStdString(entry.data.tip));
}

// The Qt icon is made once the event loop runs: made earlier, before the
// window is first shown and with no tray host, it leaves Qt unsure where
// the window is for the rest of the run.
void materialise(std::pair<HWND, UINT> key)
{
    auto it = entries().find(key);
    if (it == entries().end() || it->second.icon)
        return;
    TrayEntry& entry = it->second;
    entry.icon = std::make_unique<QSystemTrayIcon>();
    QObject::connect(entry.icon.get(), &QSystemTrayIcon::activated, [key](QSystemTrayIcon::ActivationReason reason) {
        auto found = entries().find(key);
        if (found == entries().end())
            return;
        const NotifyIcon data = found->second.data;   // the handler may delete the entry
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            send(data, WM_LBUTTONDOWN);
            send(data, WM_LBUTTONUP);
            break;
        case QSystemTrayIcon::DoubleClick:
            send(data, WM_LBUTTONDBLCLK);
            break;
        case QSystemTrayIcon::Context:
            send(data, WM_RBUTTONDOWN);
            send(data, WM_RBUTTONUP);
            break;
        case QSystemTrayIcon::MiddleClick:
            send(data, WM_MBUTTONDOWN);
            send(data, WM_MBUTTONUP);
            break;
        default:
            break;
        }
    });
    apply(entry);
    entry.icon->show();
}

} // namespace

BOOL notifyIcon(UINT message, const NotifyIcon& data)
{
    const auto key = std::make_pair(data.hWnd, data.uID);
    auto it = entries().find(key);
    switch (message) {
    case NIM_ADD: {
        if (it != entries().end() || !events::FindWindow(data.hWnd))
            return 0;
        TrayEntry entry;
        entry.data = data;
        if (!(data.uFlags & NIF_MESSAGE)) entry.data.uCallbackMessage = 0;
        if (!(data.uFlags & NIF_ICON)) entry.data.hIcon = 0;
        if (!(data.uFlags & NIF_TIP)) entry.data.tip.clear();
        entries().emplace(key, std::move(entry));
        QTimer::singleShot(0, [key] { materialise(key); });
        return 1;
    }
    case NIM_MODIFY: {
        if (it == entries().end())
            return 0;
        NotifyIcon& d = it->second.data;
        d.uFlags |= data.uFlags;
        if (data.uFlags & NIF_MESSAGE) d.uCallbackMessage = data.uCallbackMessage;
        if (data.uFlags & NIF_ICON) d.hIcon = data.hIcon;
        if (data.uFlags & NIF_TIP) d.tip = data.tip;
        if (it->second.icon)
            apply(it->second);
        return 1;
    }
    case NIM_DELETE:
        if (it == entries().end())
            return 0;
        if (it->second.icon)
            it->second.icon->hide();
        entries().erase(it);
        return 1;
    default:
        return 0;
    }
}

void removeIconsOf(HWND hWnd)
{
    std::erase_if(entries(), [hWnd](const auto& entry) { return entry.first.first == hWnd; });
}

} // namespace platform::backend

namespace platform::testing {
std::size_t TrayIcons() { return backend::entries().size(); }
}
