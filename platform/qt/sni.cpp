// The StatusNotifierItem and its D-Bus menu as QtDBus virtual objects: each
// call is answered here, its arguments checked against what the interface
// declares before anything is done with them; what a call asks the clock to
// do is handed on after its answer, so nothing the clock does can hold up
// the host or run inside its call.
#include "sni.h"

#include "dbustypes.h"
#include "qtbackend.h"

#include "../seam/runtime.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QImage>
#include <QtEndian>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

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
  <method name="XAyatanaSecondaryActivate"><arg name="timestamp" type="u" direction="in"/></method>
  <method name="ProvideXdgActivationToken"><arg name="token" type="s" direction="in"/></method>
  <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
  <signal name="NewTitle"/>
  <signal name="NewIcon"/>
  <signal name="NewAttentionIcon"/>
  <signal name="NewOverlayIcon"/>
  <signal name="NewMenu"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg name="status" type="s"/></signal>
  <signal name="NewIconThemePath"><arg name="icon_theme_path" type="s"/></signal>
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

// Every size the program has the icon at, so a host draws it at its own
// size rather than scaled (blurred) from another.
Pixmaps pixmapsOf(Handle picture)
{
    Pixmaps out;
    for (const ConstPixelView& held : IconImages(picture)) {
        const QImage image = QImage(reinterpret_cast<const uchar*>(held.bits), held.width, held.height,
                                    int(held.stride * 4), QImage::Format_ARGB32_Premultiplied)
                                 .convertToFormat(QImage::Format_ARGB32);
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

std::vector<std::string> namesOf(const QStringList& names)
{
    std::vector<std::string> out;
    out.reserve(names.size());
    for (const QString& name : names)
        out.push_back(name.toStdString());
    return out;
}

bool fail(const QDBusMessage& m, const QDBusConnection& bus, QDBusError::ErrorType error, const QString& why)
{
    bus.send(m.createErrorReply(error, why));
    return true;
}

bool refuse(const QDBusMessage& m, const QDBusConnection& bus, const QString& why)
{
    return fail(m, bus, QDBusError::InvalidArgs, why);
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

bool unknownMethod(const QDBusMessage& m, const QDBusConnection& bus)
{
    return fail(
        m, bus, QDBusError::UnknownMethod,
        QStringLiteral("%1 has no method %2").arg(m.interface().isEmpty() ? m.path() : m.interface(), m.member()));
}

bool tooMany(const QDBusMessage& m, const QDBusConnection& bus)
{
    return fail(m, bus, QDBusError::LimitsExceeded,
                QStringLiteral("one request names at most %1 ids, properties or events").arg(hostmenu::MostAsked));
}

// An array argument, read no further than the entries a request may name:
// nullopt when it has more. QtDBus hands arrays of strings over read
// already, others as they came.
template <typename T>
std::optional<QList<T>> listOf(const QVariant& argument)
{
    if (argument.metaType() != QMetaType::fromType<QDBusArgument>()) {
        QList<T> all = qvariant_cast<QList<T>>(argument);
        return std::size_t(all.size()) > hostmenu::MostAsked ? std::nullopt : std::optional(std::move(all));
    }
    const QDBusArgument array = qvariant_cast<QDBusArgument>(argument);
    QList<T> out;
    array.beginArray();
    while (!array.atEnd()) {
        if (std::size_t(out.size()) == hostmenu::MostAsked)
            return std::nullopt;
        T entry;
        array >> entry;
        out.append(std::move(entry));
    }
    array.endArray();
    return out;
}

// Properties.Get, GetAll and Set on the one interface an object has, or on
// "", which D-Bus lets a caller name for any; all its properties are
// read-only.
bool answerProperties(const QDBusMessage& m, const QDBusConnection& bus, const QString& interface,
                      const QVariantMap& all)
{
    static const std::map<QString, QString> signatures{{"Get", "ss"}, {"GetAll", "s"}, {"Set", "ssv"}};
    const auto it = signatures.find(m.member());
    if (it == signatures.end())
        return unknownMethod(m, bus);
    if (m.signature() != it->second)
        return refuse(m, bus, QStringLiteral("%1 takes (%2)").arg(m.member(), it->second));
    const QVariantList args = m.arguments();
    const QString asked = args[0].toString();
    if (!asked.isEmpty() && asked != interface)
        return fail(m, bus, QDBusError::UnknownInterface, QStringLiteral("no interface %1 here").arg(asked));
    if (m.member() == "GetAll")
        return answer(m, bus, {all});
    const auto found = all.find(args[1].toString());
    if (found == all.end())
        return fail(m, bus, QDBusError::UnknownProperty, QStringLiteral("no property %1").arg(args[1].toString()));
    if (m.member() == "Set")
        return fail(m, bus, QDBusError::PropertyReadOnly, QStringLiteral("%1 is read-only").arg(found.key()));
    return answer(m, bus, {QVariant::fromValue(QDBusVariant(*found))});
}

// Where the call is for: this object's interface, or the caller named none.
bool forInterface(const QDBusMessage& m, const QString& interface)
{
    return m.interface().isEmpty() || m.interface() == interface;
}

// Another interface: QtDBus answers Introspectable (from introspect())
// and libdbus Peer; every other is refused.
bool otherInterface(const QDBusMessage& m, const QDBusConnection& bus)
{
    if (m.interface() == QLatin1String("org.freedesktop.DBus.Introspectable") ||
        m.interface() == QLatin1String("org.freedesktop.DBus.Peer"))
        return false;
    return fail(m, bus, QDBusError::UnknownInterface, QStringLiteral("no interface %1 here").arg(m.interface()));
}

// A startup identifier as a host hands it over: text, of a sane length.
bool usableToken(const QString& token)
{
    return !token.isEmpty() && token.size() <= 1024 &&
           std::all_of(token.begin(), token.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() != 0x7f; });
}

int instances = 0;
constexpr int DroppedLookMs = 1000;
constexpr int MostRegisteredAgain = 3;

} // namespace

class StatusNotifierItem::ItemObject : public QDBusVirtualObject {
public:
    explicit ItemObject(StatusNotifierItem& owner) : owner_(owner) {}
    QString introspect(const QString&) const override { return QString::fromLatin1(ItemIntrospection); }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override
    {
        if (m.interface() == PropertiesInterface)
            return answerProperties(m, bus, ItemInterface, itemProperties(owner_.data_, owner_.exportsMenu_));
        if (!forInterface(m, ItemInterface))
            return otherInterface(m, bus);
        static const std::map<QString, std::pair<QString, Request>> requests{
            {"Activate", {"ii", Request::Activate}},
            {"SecondaryActivate", {"ii", Request::SecondaryActivate}},
            {"XAyatanaSecondaryActivate", {"u", Request::SecondaryActivate}},
            {"ContextMenu", {"ii", Request::ContextMenu}},
        };
        if (const auto it = requests.find(m.member()); it != requests.end()) {
            const auto& [signature, request] = it->second;
            if (m.signature() != signature)
                return refuse(m, bus, QStringLiteral("%1 takes (%2)").arg(m.member(), signature));
            answer(m, bus);
            // A token the host gave goes with the activation that follows
            // it, and with nothing later.
            const QString token = std::exchange(token_, QString());
            owner_.calls_.request(request, request == Request::Activate ? token.toStdString() : std::string());
            return true;
        }
        if (m.member() == "ProvideXdgActivationToken") {
            if (m.signature() != "s" || !usableToken(m.arguments()[0].toString()))
                return refuse(m, bus, QStringLiteral("ProvideXdgActivationToken takes a token, text"));
            token_ = m.arguments()[0].toString();
            return answer(m, bus);
        }
        if (m.member() == "Scroll")
            return m.signature() == "is" ? answer(m, bus) : refuse(m, bus, QStringLiteral("Scroll takes (is)"));
        return unknownMethod(m, bus);
    }

private:
    StatusNotifierItem& owner_;
    QString token_;
};

class StatusNotifierItem::MenuObject : public QDBusVirtualObject {
public:
    explicit MenuObject(StatusNotifierItem& owner) : owner_(owner) {}
    QString introspect(const QString&) const override { return QString::fromLatin1(MenuIntrospection); }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override
    {
        if (m.interface() == PropertiesInterface)
            return answerProperties(m, bus, MenuInterface, menuProperties());
        if (!forInterface(m, MenuInterface))
            return otherInterface(m, bus);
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
            return unknownMethod(m, bus);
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
        const auto names = listOf<QString>(a[2]);
        if (!names)
            return tooMany(m, bus);
        const auto node = layout().subtree(a[0].toInt(), a[1].toInt(), namesOf(*names));
        if (!node)
            return unknownId(m, bus, a[0].toInt());
        return answer(m, bus,
                      {QVariant::fromValue(uint(layout().revision())), QVariant::fromValue(layoutItemOf(*node))});
    }

    // The time taken is in the ids and names asked for, each looked up
    // once, and what comes back is each item once: a request that names
    // the same item or property again and again makes no more work.
    bool getGroupProperties(const QDBusMessage& m, const QDBusConnection& bus)
    {
        const QVariantList a = m.arguments();
        const auto ids = listOf<int>(a[0]);
        const auto names = ids ? listOf<QString>(a[1]) : std::nullopt;
        if (!ids || !names)
            return tooMany(m, bus);
        GroupProperties out;
        for (const auto& [id, properties] : layout().group({ids->begin(), ids->end()}, namesOf(*names)))
            out.append({id, toVariantMap(properties)});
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
        if (const Menu* item = clicked(id, a[1].toString()))
            owner_.calls_.choose(item);
        return true;
    }

    // A group chooses once, as a click on the menu does, however many
    // clicks it names.
    bool eventGroup(const QDBusMessage& m, const QDBusConnection& bus)
    {
        const auto events = listOf<Event>(m.arguments()[0]);
        if (!events)
            return tooMany(m, bus);
        QList<int> unknown;
        const Menu* chosen = nullptr;
        for (const Event& e : *events) {
            if (!layout().has(e.id))
                unknown.append(e.id);
            else if (!chosen)
                chosen = clicked(e.id, e.name);
        }
        if (!events->isEmpty() && unknown.size() == events->size())
            return refuse(m, bus, QStringLiteral("the menu has none of those items"));
        answer(m, bus, {QVariant::fromValue(unknown)});
        if (chosen)
            owner_.calls_.choose(chosen);
        return true;
    }

    // Only a click chooses; a host also tells of items hovered over and of
    // the menu opened and closed.
    const Menu* clicked(int id, const QString& name) const
    {
        return name == QLatin1String("clicked") ? owner_.menu_.clickable(id) : nullptr;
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
        const auto ids = listOf<int>(m.arguments()[0]);
        if (!ids)
            return tooMany(m, bus);
        QList<int> known, unknown;
        for (int id : *ids)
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
    QObject::connect(watcher, &QDBusServiceWatcher::serviceRegistered, guard_.get(), [this] {
        registeredAgain_ = 0;
        registerWithWatcher();
    });
    // GNOME's AppIndicator extension, starting while an item registers,
    // can drop the item it was setting up; the item registers again (a few
    // times at most) when a watcher that stays says an item went and it is
    // not among those it lists. QtDBus hands a bus signal to a slot only:
    // the timer's, which looks a moment later.
    dropped_ = std::make_unique<QTimer>();
    dropped_->setSingleShot(true);
    dropped_->setInterval(DroppedLookMs);
    QObject::connect(dropped_.get(), &QTimer::timeout, guard_.get(), [this] { registerAgainIfDropped(); });
    bus_.connect(WatcherService, WatcherPath, WatcherService, QStringLiteral("StatusNotifierItemUnregistered"),
                 dropped_.get(), SLOT(start()));
    registerWithWatcher();
}

StatusNotifierItem::~StatusNotifierItem()
{
    guard_.reset();
    bus_.unregisterObject(MenuPath);
    bus_.unregisterObject(ItemPath);
    QDBusConnection::disconnectFromBus(service_);
}

void StatusNotifierItem::registerAgainIfDropped()
{
    if (registeredAgain_ >= MostRegisteredAgain)
        return;
    QDBusMessage get =
        QDBusMessage::createMethodCall(WatcherService, WatcherPath, PropertiesInterface, QStringLiteral("Get"));
    get << WatcherService << QStringLiteral("RegisteredStatusNotifierItems");
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(get), guard_.get());
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, guard_.get(), [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (!reply.isValid())
            return; // no watcher, or one that lists nothing
        const QStringList items = reply.value().variant().toStringList();
        const QString unique = bus_.baseService();
        const bool listed = std::any_of(items.begin(), items.end(), [&](const QString& item) {
            return item == service_ || item.startsWith(service_ + '/') || item.startsWith(unique + '/');
        });
        if (!listed) {
            ++registeredAgain_;
            registerWithWatcher();
        }
    });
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

// What changed is told as it changed: the properties of the items that
// stay (hosts such as GNOME's AppIndicator extension read nothing else of
// an item they know), and the layout where items came or went.
bool StatusNotifierItem::refreshMenu()
{
    if (!exportsMenu_)
        return false;
    const hostmenu::Change change = menu_.refresh();
    if (!change.updated.empty() || !change.removed.empty()) {
        GroupProperties updated;
        for (const auto& [id, properties] : change.updated)
            updated.append({id, toVariantMap(properties)});
        RemovedProperties removed;
        for (const auto& [id, names] : change.removed) {
            QStringList gone;
            for (const std::string& name : names)
                gone.append(QString::fromStdString(name));
            removed.append({id, gone});
        }
        emitSignal(MenuPath, MenuInterface, "ItemsPropertiesUpdated",
                   {QVariant::fromValue(updated), QVariant::fromValue(removed)});
    }
    if (change.layout)
        emitSignal(MenuPath, MenuInterface, "LayoutUpdated", {uint(menu_.revision()), 0});
    return bool(change);
}

void StatusNotifierItem::emitSignal(const QString& path, const QString& interface, const QString& name,
                                    const QVariantList& arguments)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
    signal.setArguments(arguments);
    bus_.send(signal);
}

} // namespace platform::qt
