// The D-Bus types of the StatusNotifierItem and of its menu
// (com.canonical.dbusmenu), as the two interfaces declare them, with their
// marshalling to and from QtDBus's arguments.
#pragma once

#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <vector>

namespace platform::qt::sni {

// An image of the icon as the item carries it: 32-bit ARGB, in network byte order.
struct Pixmap {
    int width = 0, height = 0;
    QByteArray argb;
};
using Pixmaps = QList<Pixmap>;
struct ToolTip {
    QString iconName;
    Pixmaps images;
    QString title, text;
};
// An item of the menu as GetLayout gives it, with those under it.
struct LayoutItem {
    int id = 0;
    QVariantMap properties;
    std::vector<LayoutItem> children;
};
struct ItemProperties {
    int id = 0;
    QVariantMap properties;
};
using GroupProperties = QList<ItemProperties>;
// The names of properties an item no longer has.
struct ItemPropertyNames {
    int id = 0;
    QStringList names;
};
using RemovedProperties = QList<ItemPropertyNames>;
struct Event {
    int id = 0;
    QString name;
    QDBusVariant data;
    uint timestamp = 0;
};
using Events = QList<Event>;

QDBusArgument& operator<<(QDBusArgument& arg, const Pixmap& p);
const QDBusArgument& operator>>(const QDBusArgument& arg, Pixmap& p);
QDBusArgument& operator<<(QDBusArgument& arg, const ToolTip& t);
const QDBusArgument& operator>>(const QDBusArgument& arg, ToolTip& t);
QDBusArgument& operator<<(QDBusArgument& arg, const LayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& arg, LayoutItem& item);
QDBusArgument& operator<<(QDBusArgument& arg, const ItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& arg, ItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& arg, const ItemPropertyNames& item);
const QDBusArgument& operator>>(const QDBusArgument& arg, ItemPropertyNames& item);
QDBusArgument& operator<<(QDBusArgument& arg, const Event& e);
const QDBusArgument& operator>>(const QDBusArgument& arg, Event& e);

// Makes the types known to QtDBus; once is enough, and later calls do nothing.
void registerDBusTypes();

} // namespace platform::qt::sni

Q_DECLARE_METATYPE(platform::qt::sni::Pixmap)
Q_DECLARE_METATYPE(platform::qt::sni::ToolTip)
Q_DECLARE_METATYPE(platform::qt::sni::LayoutItem)
Q_DECLARE_METATYPE(platform::qt::sni::ItemProperties)
Q_DECLARE_METATYPE(platform::qt::sni::ItemPropertyNames)
Q_DECLARE_METATYPE(platform::qt::sni::Event)
