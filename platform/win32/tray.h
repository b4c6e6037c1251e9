// The notification area of Windows' own shell (tray.cpp): each icon of the
// run time's table is a ShellIcon, which keeps the native record it last
// handed to Shell_NotifyIconA. The run time's record, and what a report
// does, are the table's.
#pragma once

#include "win32.h"

#include <memory>
#include <vector>

namespace platform::win32 {

class ShellIcon : public backend::IconPeer {
public:
    // Nothing where the shell refuses it.
    static std::unique_ptr<ShellIcon> add(const backend::NotifyIcon& icon);
    ~ShellIcon() override;
    ShellIcon(const ShellIcon&) = delete;
    ShellIcon& operator=(const ShellIcon&) = delete;

    bool update(const backend::NotifyIcon& icon) override;

    // Explorer started again, with none of the icons.
    static void addAllAgain();

    // The record the shell has, as the test seams read it.
    const NOTIFYICONDATAA& native() const { return native_; }

private:
    explicit ShellIcon(const NOTIFYICONDATAA& native);
    static std::vector<ShellIcon*>& all();

    NOTIFYICONDATAA native_;
};

} // namespace platform::win32
