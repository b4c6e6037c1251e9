// The form's popup menu as a Qt menu, opened at the pointer.
#include "../menus.h"
#include "window.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>

#include <map>
#include <vector>

namespace platform::qt {

namespace {

void build(QMenu& into, const std::vector<MenuEntry>& entries, std::map<QAction*, Menu*>& items)
{
    for (const MenuEntry& entry : entries) {
        if (entry.separator) {
            into.addSeparator();
        } else if (!entry.children.empty()) {
            QMenu* sub = into.addMenu(QString::fromStdString(entry.caption));
            sub->setEnabled(entry.enabled);
            build(*sub, entry.children, items);
        } else {
            QAction* action = into.addAction(QString::fromStdString(entry.caption));
            action->setEnabled(entry.enabled);
            if (entry.checked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            items[action] = entry.item;
        }
    }
}

} // namespace

Menu* FormWindow::popupMenu(const std::vector<MenuEntry>& entries, std::optional<Point> at)
{
    if (closed_)
        return nullptr;
    std::map<QAction*, Menu*> items;
    QMenu menu(this);
    build(menu, entries, items);
    // A menu opened from the keyboard starts on its first item, so the
    // arrows go on from there and a screen reader has an item to read.
    if (at && !menu.actions().isEmpty())
        menu.setActiveAction(menu.actions().front());
    QAction* chosen = menu.exec(at ? mapToGlobal(QPoint(at->x, at->y)) : QCursor::pos());
    auto it = items.find(chosen);
    return it == items.end() ? nullptr : it->second;
}

// The open menu and the submenus open from it, raised outermost first: a
// window the window manager raised meanwhile may have covered them.
void FormWindow::bringMenuForward()
{
    std::vector<QWidget*> open;
    for (QWidget* popup = QApplication::activePopupWidget(); popup; popup = popup->parentWidget()) {
        if (!qobject_cast<QMenu*>(popup))
            break;
        open.push_back(popup);
    }
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        (*it)->raise();
}

} // namespace platform::qt
