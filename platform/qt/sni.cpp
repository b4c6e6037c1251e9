// The StatusNotifierItem and its D-Bus menu as QtDBus virtual objects: each
// call is answered here, its arguments checked against what the interface
// declares before anything is done with them; what a call asks the clock to
// do is handed on after its answer, so nothing the clock does can hold up
// the host or run inside its call.
#include "sni.h"

#include "dbustypes.h"
#include "qtbackend.h"

#include "../accessible.h"
#include "../windowtable.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QImage>
#include <QtEndian>

#include <map>

namespace platform::qt {

using namespace sni;

namespace {

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString ItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString ItemPath = QStringLiteral("/StatusNotifierItem");
const QString MenuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString MenuPath = QStringLiteral("/MenuBar");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

const char* const ItemIntrospection = R"xml(<interface name="org.kde.StatusNotifierItem">
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconThemePath" type="s" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="OverlayIconName" type="s" access="read"/>
  <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionIconName" type="s" access="read"/>
  <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionMovieName" type="s" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
  <signal name="NewTitle"/>
  <signal name="NewIcon"/>
  <signal name="NewAttentionIcon"/>
  <signal name="NewOverlayIcon"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg name="status" type="s"/></signal>
</interface>
)xml";

const char* const MenuIntrospection = R"xml(<interface name="com.canonical.dbusmenu">
  <property name="Version" type="u" access="read"/>
  <property name="TextDirection" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="IconThemePath" type="as" access="read"/>
  <method name="GetLayout"><arg name="parentId" type="i" direction="in"/><arg name="recursionDepth" type="i" direction="in"/><arg name="propertyNames" type="as" direction="in"/><arg name="revision" type="u" direction="out"/><arg name="layout" type="(ia{sv}av)" direction="out"/></method>
  <method name="GetGroupProperties"><arg name="ids" type="ai" direction="in"/><arg name="propertyNames" type="as" direction="in"/><arg name="properties" type="a(ia{sv})" direction="out"/></method>
  <method name="GetProperty"><arg name="id" type="i" direction="in"/><arg name="name" type="s" direction="in"/><arg name="value" type="v" direction="out"/></method>
  <method name="Event"><arg name="id" type="i" direction="in"/><arg name="eventId" type="s" direction="in"/><arg name="data" type="v" direction="in"/><arg name="timestamp" type="u" direction="in"/></method>
  <method name="EventGroup"><arg name="events" type="a(isvu)" direction="in"/><arg name="idErrors" type="ai" direction="out"/></method>
  <method name="AboutToShow"><arg name="id" type="i" direction="in"/><arg name="needUpdate" type="b" direction="out"/></method>
  <method name="AboutToShowGroup"><arg name="ids" type="ai" direction="in"/><arg name="updatesNeeded" type="ai" direction="out"/><arg name="idErrors" type="ai" direction="out"/></method>
  <signal name="ItemsPropertiesUpdated"><arg name="updatedProps" type="a(ia{sv})"/><arg name="removedProps" type="a(ias)"/></signal>
  <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
  <signal name="ItemActivationRequested"><arg name="id" type="i"/><arg name="timestamp" type="u"/></signal>
</interface>
)xml";

Pixmaps pixmapsOf(Handle picture)
{
    Pixmaps out;
    const QIcon icon = iconFor(picture);
    for (const QSize& size : icon.availableSizes()) {
        const QImage image = icon.pixmap(size, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        Pixmap p{image.width(), image.height(), QByteArray(image.width() * image.height() * 4, '\0')};
        auto* to = reinterpret_cast<uchar*>(p.argb.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x, to += 4)
                qToBigEndian(row[x], to);
        }
        out.append(p);
    }
    return out;
}

// What a host calls the item, to a screen reader too: what its window is
// called; the tip stays the record's.
QString titleOf(const backend::NotifyIcon& data)
{
    const Form* form = FormOf(data.hWnd);
    return form ? QString::fromStdString(accessible::NameOf(*form)) : QGuiApplication::applicationDisplayName();
}

QVariantMap itemProperties(const backend::NotifyIcon& data, bool exportsMenu)
{
    const QString none;
    QVariantMap p{
        {"Category", QStringLiteral("ApplicationStatus")},
        {"Id", QCoreApplication::applicationName()},
        {"Title", titleOf(data)},
        {"Status", QStringLiteral("Active")},
        {"WindowId", 0},
        {"IconThemePath", none},
        {"IconName", none},
        {"IconPixmap", QVariant::fromValue(pixmapsOf(data.hIcon))},
        {"OverlayIconName", none},
        {"OverlayIconPixmap", QVariant::fromValue(Pixmaps{})},
        {"AttentionIconName", none},
        {"AttentionIconPixmap", QVariant::fromValue(Pixmaps{})},
        {"AttentionMovieName", none},
        {"ToolTip", QVariant::fromValue(ToolTip{none, {}, QString::fromStdString(data.tip), none})},
        {"ItemIsMenu", false},
    };
    // Without a menu to show, the host is to call ContextMenu, which only
    // those hosts do that find no Menu at all.
    if (exportsMenu)
        p.insert("Menu", QVariant::fromValue(QDBusObjectPath(MenuPath)));
    return p;
}

QVariantMap menuProperties()
{
    return {{"Version", 3u},
            {"TextDirection", QStringLiteral("ltr")},
            {"Status", QStringLiteral("normal")},
            {"IconThemePath", QStringList{}}};
}

QVariantMap toVariantMap(const hostmenu::Properties& properties)
{
    QVariantMap out;
    for (const auto& [name, value] : properties) {
        QVariant v;
        if (const auto* s = std::get_if<std::string>(&value))
            v = QString::fromStdString(*s);
        else if (const auto* i = std::get_if<std::int32_t>(&value))
            v = int(*i);
        else
            v = std::get<bool>(value);
        out.insert(QString::fromStdString(name), v);
    }
    return out;
}

LayoutItem layoutItemOf(const hostmenu::Node& node)
{
    LayoutItem out{node.id, toVariantMap(node.properties), {}};
    for (const hostmenu::Node& child : node.children)
        out.children.push_back(layoutItemOf(child));
    return out;
}

std::vector<std::string> namesOf(const QVariant& list)
{
    std::vector<std::string> out;
    for (const QString& name : qdbus_cast<QStringList>(list))
        out.push_back(name.toStdString());
    return out;
}

bool refuse(const QDBusMessage& m, const QDBusConnection& bus, const QString& why)
{
    bus.send(m.createErrorReply(QDBusError::InvalidArgs, why));
    return true;
}

bool answer(const QDBusMessage& m, const QDBusConnection& bus, const QVariantList& out = {})
{
    bus.send(m.createReply(out));
    return true;
}

bool unknownId(const QDBusMessage& m, const QDBusConnection& bus, int id)
{
    return refuse(m, bus, QStringLiteral("the menu has no item %1").arg(id));
}

// Properties.Get and GetAll on the one interface an object has; all its
// properties are read-only.
bool answerProperties(const QDBusMessage& m, const QDBusConnection& bus, const QString& interface,
                      const QVariantMap& all)
{
    const QVariantList args = m.arguments();
    const QString member = m.member(), signature = m.signature();
    if (member == "Set")
        return refuse(m, bus, QStringLiteral("the properties are read-only"));
    if (!(member == "GetAll" && signature == "s") && !(member == "Get" && signature == "ss"))
        return false;
    if (args[0].toString() != interface)
        return refuse(m, bus, QStringLiteral("no interface %1 here").arg(args[0].toString()));
    if (member == "GetAll")
        return answer(m, bus, {all});
    const auto it = all.find(args[1].toString());
    if (it == all.end())
        return refuse(m, bus, QStringLiteral("no property %1").arg(args[1].toString()));
    return answer(m, bus, {QVariant::fromValue(QDBusVariant(*it))});
}

int instances = 0;

} // namespace

class StatusNotifierItem::ItemObject : public QDBusVirtualObject {
public:
    explicit ItemObject(StatusNotifierItem& owner) : owner_(owner) {}
    QString introspect(const QString&) const override { return QString::fromLatin1(ItemIntrospection); }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override
    {
        if (m.interface() == PropertiesInterface)
            return answerProperties(m, bus, ItemInterface, itemProperties(owner_.data_, owner_.exportsMenu_));
        if (!m.interface().isEmpty() && m.interface() != ItemInterface)
            return false;
        static const std::map<QString, Request> requests{{"Activate", Request::Activate},
                                                         {"SecondaryActivate", Request::SecondaryActivate},
                                                         {"ContextMenu", Request::ContextMenu}};
        if (const auto it = requests.find(m.member()); it != requests.end()) {
            if (m.signature() != "ii")
                return refuse(m, bus, QStringLiteral("%1 takes x and y, two integers").arg(m.member()));
            answer(m, bus);
            owner_.calls_.request(it->second);
            return true;
        }
        if (m.member() == "Scroll")
            return m.signature() == "is" ? answer(m, bus) : refuse(m, bus, QStringLiteral("Scroll takes (is)"));
        return false;
    }

private:
    StatusNotifierItem& owner_;
};

class StatusNotifierItem::MenuObject : public QDBusVirtualObject {
public:
    explicit MenuObject(StatusNotifierItem& owner) : owner_(owner) {}
    QString introspect(const QString&) const override { return QString::fromLatin1(MenuIntrospection); }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override
    {
        if (m.interface() == PropertiesInterface)
            return answerProperties(m, bus, MenuInterface, menuProperties());
        if (!m.interface().isEmpty() && m.interface() != MenuInterface)
            return false;
        using Handler = bool (MenuObject::*)(const QDBusMessage&, const QDBusConnection&);
        static const std::map<QString, std::pair<QString, Handler>> methods{
            {"GetLayout", {"iias", &MenuObject::getLayout}},
            {"GetGroupProperties", {"aias", &MenuObject::getGroupProperties}},
            {"GetProperty", {"is", &MenuObject::getProperty}},
            {"Event", {"isvu", &MenuObject::event}},
            {"EventGroup", {"a(isvu)", &MenuObject::eventGroup}},
            {"AboutToShow", {"i", &MenuObject::aboutToShow}},
            {"AboutToShowGroup", {"ai", &MenuObject::aboutToShowGroup}},
        };
        const auto it = methods.find(m.member());
        if (it == methods.end())
            return false;
        const auto& [signature, handler] = it->second;
        if (m.signature() != signature)
            return refuse(m, bus, QStringLiteral("%1 takes (%2)").arg(m.member(), signature));
        return (this->*handler)(m, bus);
    }

private:
    hostmenu::Layout& layout() { return owner_.menu_; }

    bool getLayout(const QDBusMessage& m, const QDBusConnection& bus)
    {
        const QVariantList a = m.arguments();
        const auto node = layout().subtree(a[0].toInt(), a[1].toInt(), namesOf(a[2]));
        if (!node)
            return unknownId(m, bus, a[0].toInt());
        return answer(m, bus,
                      {QVariant::fromValue(uint(layout().revision())), QVariant::fromValue(layoutItemOf(*node))});
    }

    bool getGroupProperties(const QDBusMessage& m, const QDBusConnection& bus)
    {
        const QVariantList a = m.arguments();
        const std::vector<std::string> names = namesOf(a[1]);
        GroupProperties out;
        for (int id : qdbus_cast<QList<int>>(a[0]))
            if (const auto properties = layout().properties(id, names))
                out.append({id, toVariantMap(*properties)});
        return answer(m, bus, {QVariant::fromValue(out)});
    }

    bool getProperty(const QDBusMessage& m, const QDBusConnection& bus)
    {
        const QVariantList a = m.arguments();
        const std::string name = a[1].toString().toStdString();
        const auto properties = layout().properties(a[0].toInt(), {name});
        if (!properties)
            return unknownId(m, bus, a[0].toInt());
        const QVariantMap found = toVariantMap(*properties);
        if (found.isEmpty())
            return refuse(m, bus, QStringLiteral("item %1 has no %2").arg(a[0].toInt()).arg(a[1].toString()));
        return answer(m, bus, {QVariant::fromValue(QDBusVariant(found.first()))});
    }

    bool event(const QDBusMessage& m, const QDBusConnection& bus)
    {
        const QVariantList a = m.arguments();
        const int id = a[0].toInt();
        if (!layout().has(id))
            return unknownId(m, bus, id);
        answer(m, bus);
        handle(id, a[1].toString());
        return true;
    }

    bool eventGroup(const QDBusMessage& m, const QDBusConnection& bus)
    {
        const Events events = qdbus_cast<Events>(m.arguments()[0]);
        QList<int> unknown;
        for (const Event& e : events)
            if (!layout().has(e.id))
                unknown.append(e.id);
        if (!events.isEmpty() && unknown.size() == events.size())
            return refuse(m, bus, QStringLiteral("the menu has none of those items"));
        answer(m, bus, {QVariant::fromValue(unknown)});
        for (const Event& e : events)
            if (layout().has(e.id))
                handle(e.id, e.name);
        return true;
    }

    // Only a click does anything; a host also tells of items hovered over
    // and of the menu opened and closed.
    void handle(int id, const QString& name)
    {
        if (name == QLatin1String("clicked"))
            if (const Menu* item = layout().clickable(id))
                owner_.calls_.choose(item);
    }

    bool aboutToShow(const QDBusMessage& m, const QDBusConnection& bus)
    {
        const int id = m.arguments()[0].toInt();
        if (!layout().has(id))
            return unknownId(m, bus, id);
        return answer(m, bus, {owner_.refreshMenu()});
    }

    bool aboutToShowGroup(const QDBusMessage& m, const QDBusConnection& bus)
    {
        QList<int> known, unknown;
        for (int id : qdbus_cast<QList<int>>(m.arguments()[0]))
            (layout().has(id) ? known : unknown).append(id);
        const bool changed = owner_.refreshMenu();
        return answer(m, bus, {QVariant::fromValue(changed ? known : QList<int>{}), QVariant::fromValue(unknown)});
    }

    StatusNotifierItem& owner_;
};

StatusNotifierItem::StatusNotifierItem(const backend::NotifyIcon& data, Calls calls)
    : data_(data), calls_(std::move(calls)), menu_(calls_.askMenu),
      // A connection of its own, as Qt's own items have: the item is at the
      // path the protocol names under a bus name of its own, and goes, with
      // its menu, when the connection closes.
      bus_(QDBusConnection::connectToBus(
          QDBusConnection::SessionBus,
          QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++instances))),
      service_(bus_.name())
{
    registerDBusTypes();
    menu_.refresh();
    exportsMenu_ = menu_.opensMenu();
    item_ = std::make_unique<ItemObject>(*this);
    bus_.registerVirtualObject(ItemPath, item_.get());
    if (exportsMenu_) {
        menuObject_ = std::make_unique<MenuObject>(*this);
        bus_.registerVirtualObject(MenuPath, menuObject_.get());
    }
    bus_.registerService(service_);
    // A watcher that starts again (the panel restarted) is told of the item again.
    guard_ = std::make_unique<QObject>();
    auto* watcher =
        new QDBusServiceWatcher(WatcherService, bus_, QDBusServiceWatcher::WatchForRegistration, guard_.get());
    QObject::connect(watcher, &QDBusServiceWatcher::serviceRegistered, guard_.get(), [this] { registerWithWatcher(); });
    registerWithWatcher();
}

StatusNotifierItem::~StatusNotifierItem()
{
    guard_.reset();
    bus_.unregisterObject(MenuPath);
    bus_.unregisterObject(ItemPath);
    QDBusConnection::disconnectFromBus(service_);
}

void StatusNotifierItem::registerWithWatcher()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(WatcherService, WatcherPath, WatcherService, "RegisterStatusNotifierItem");
    call << service_;
    bus_.send(call);
}

void StatusNotifierItem::update(const backend::NotifyIcon& data)
{
    const bool newIcon = data.hIcon != data_.hIcon, newTip = data.tip != data_.tip;
    data_ = data;
    if (newIcon)
        emitSignal(ItemPath, ItemInterface, "NewIcon");
    if (newTip)
        emitSignal(ItemPath, ItemInterface, "NewToolTip");
}

bool StatusNotifierItem::refreshMenu()
{
    if (!exportsMenu_ || !menu_.refresh())
        return false;
    emitSignal(MenuPath, MenuInterface, "LayoutUpdated", {uint(menu_.revision()), 0});
    return true;
}

bool StatusNotifierItem::hasImage() const
{
    return !pixmapsOf(data_.hIcon).isEmpty();
}

void StatusNotifierItem::emitSignal(const QString& path, const QString& interface, const QString& name,
                                    const QVariantList& arguments)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
    signal.setArguments(arguments);
    bus_.send(signal);
}

} // namespace platform::qt
