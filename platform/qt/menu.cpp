// The form's popup menu as a Qt menu, opened at the pointer.
#include "window.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <map>
#include <vector>

namespace platform::qt {

namespace {

// A caption as a screen reader reads it: without the access key's mark.
QString readAs(const std::string& caption)
{
    const QString in = QString::fromStdString(caption);
    QString out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == u'&' && i + 1 < in.size())
            ++i; // the mark, or the first of "&&"
        out += in[i];
    }
    return out;
}

// A submenu closed by Left or Escape leaves its parent open, on the item
// that opened it: Qt moves the keys back there without a word to a screen
// reader, which is told here.
void tellFocusBackWhenClosed(QMenu& sub, QMenu& parent)
{
    QObject::connect(&sub, &QMenu::aboutToHide, &parent, [&parent] {
        QTimer::singleShot(0, &parent, [&parent] {
            QAction* current = parent.activeAction();
            if (QApplication::activePopupWidget() != &parent || !current)
                return;
            QAccessibleEvent focus(&parent, QAccessible::Focus);
            focus.setChild(static_cast<int>(parent.actions().indexOf(current)));
            QAccessible::updateAccessibility(&focus);
        });
    });
}

void build(QMenu& into, const std::vector<MenuEntry>& entries, std::map<QAction*, Menu*>& items)
{
    for (const MenuEntry& entry : entries) {
        if (entry.separator) {
            into.addSeparator();
        } else if (!entry.children.empty()) {
            QMenu* sub = into.addMenu(QString::fromStdString(entry.caption));
            sub->setEnabled(entry.enabled);
            sub->setAccessibleName(readAs(entry.caption));
            tellFocusBackWhenClosed(*sub, into);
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

Menu* FormWindow::popupMenu(const MenuEntry& popup, std::optional<Point> at)
{
    if (closed_)
        return nullptr;
    std::map<QAction*, Menu*> items;
    QMenu menu(this);
    build(menu, popup.children, items);
    // Named for a screen reader as its submenus are, by the menu's caption.
    if (!popup.children.empty())
        menu.setAccessibleName(readAs(popup.caption));
    // A menu opened from the keyboard starts on its first item, so the
    // arrows go on from there and a screen reader has an item to read. The
    // item is chosen as the Down key chooses it: Qt's own choice of an
    // active item opens its submenu at once, while the keys still act on
    // this menu.
    if (at)
        QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu] {
            QTimer::singleShot(0, &menu, [&menu] {
                if (menu.isVisible() && !menu.activeAction()) {
                    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                    QCoreApplication::sendEvent(&menu, &down);
                }
            });
        });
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
