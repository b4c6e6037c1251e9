// What Qt 6.4's AT-SPI bridge leaves undone on Linux, done here:
//
// - It reads whether a screen reader runs (org.a11y.Status) once, when the
//   first window shows, and never again: a clock started at login, before
//   the screen reader was turned on, never joined the accessibility bus. So
//   Qt is told to join it whatever the status says, and the run time
//   follows the status itself, keeping the bridge's events on only while a
//   screen reader or another assistive technology is turned on.
// - Its adaptor reads a second argument of every Properties call, which
//   GetAll does not have: one such call (introspection tools send it) ended
//   the program (QTBUG-107897). GetAll is answered here, from the adaptor's
//   own answers to Get; other calls short of that argument are refused.
// - It sends a change of a description or a name as a reference to the
//   object, not the text, which screen readers cannot speak: those changes
//   are sent from here, with their text.
#include "qtbackend.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QPointer>
#include <QTimer>
#include <QXmlStreamReader>

#include <optional>

namespace platform::qt {

namespace {

const char* const AlwaysOn = "QT_LINUX_ACCESSIBILITY_ALWAYS_ON";
const QString StatusService = QStringLiteral("org.a11y.Bus");
const QString StatusPath = QStringLiteral("/org/a11y/bus");
const QString StatusInterface = QStringLiteral("org.a11y.Status");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// Qt's connection to the accessibility bus, and what its bridge registers
// there: itself as the device event controller, its adaptor for every
// accessible object under the objects' path.
const QString BusConnection = QStringLiteral("a11y");
const QString BridgePath = QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller");
const QString ObjectsPath = QStringLiteral("/org/a11y/atspi/accessible");

bool userKeepsAccessibilityOn = false;

QDBusConnection accessibilityBus()
{
    return QDBusConnection(BusConnection);
}

// The properties an interface of an object has, as its introspection
// lists them.
QStringList propertiesOf(const QString& introspection, const QString& interface)
{
    QStringList names;
    QXmlStreamReader xml(QStringLiteral("<node>") + introspection + QStringLiteral("</node>"));
    bool inside = false;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("interface"))
                inside = xml.attributes().value(QLatin1String("name")) == interface;
            else if (inside && xml.name() == QLatin1String("property"))
                names << xml.attributes().value(QLatin1String("name")).toString();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("interface")) {
            inside = false;
        }
    }
    return names;
}

// Qt's adaptor for the accessible objects, with the Properties calls it
// would end the program on answered here: it reads an interface and a
// property's name of every one, and GetAll has no name.
class GuardedObjects : public QDBusVirtualObject {
public:
    explicit GuardedObjects(QDBusVirtualObject* adaptor) : adaptor_(adaptor) {}

    QString introspect(const QString& path) const override { return adaptor_ ? adaptor_->introspect(path) : QString(); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (!adaptor_)
            return false;
        if (message.interface() != PropertiesInterface || message.arguments().size() >= 2)
            return adaptor_->handleMessage(message, connection);
        if (message.member() == QLatin1String("GetAll") && message.signature() == QLatin1String("s"))
            return connection.send(message.createReply(QVariant::fromValue(all(message, connection))));
        return connection.send(message.createErrorReply(
            QDBusError::InvalidArgs,
            QStringLiteral("%1 takes an interface and a property's name").arg(message.member())));
    }

private:
    // Each property the adaptor lists for the interface, as it answers Get
    // for it: asked of this very connection, which answers its own calls
    // at once, without the bus.
    QVariantMap all(const QDBusMessage& message, const QDBusConnection& connection) const
    {
        const QString interface = message.arguments().front().toString();
        QVariantMap values;
        for (const QString& name : propertiesOf(adaptor_->introspect(message.path()), interface)) {
            QDBusMessage get = QDBusMessage::createMethodCall(connection.baseService(), message.path(),
                                                              PropertiesInterface, QStringLiteral("Get"));
            get << interface << name;
            const QDBusMessage reply = connection.call(get);
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                values.insert(name, reply.arguments().front().value<QDBusVariant>().variant());
        }
        return values;
    }

    QPointer<QDBusVirtualObject> adaptor_;
};

// Qt's bridge as the run time looks after it: the status followed, its
// adaptor guarded, from the time it joins the accessibility bus.
class Bridge : public QObject, public QAccessible::ActivationObserver {
public:
    Bridge() : QObject(qApp)
    {
        QAccessible::installActivationObserver(this);
        QMetaObject::invokeMethod(this, &Bridge::settle, Qt::QueuedConnection); // it may be on already
        QDBusConnection session = QDBusConnection::sessionBus();
        if (userKeepsAccessibilityOn || !session.isConnected())
            return;
        // A change of the status is read again in full; QtDBus calls a slot
        // with none of the signal's arguments, such as a timer's start.
        statusChanged_.setSingleShot(true);
        statusChanged_.setInterval(0);
        connect(&statusChanged_, &QTimer::timeout, this, &Bridge::read);
        session.connect(StatusService, StatusPath, PropertiesInterface, QStringLiteral("PropertiesChanged"),
                        &statusChanged_, SLOT(start()));
        // A status service that starts later (or again) has a status of its own.
        auto* watcher =
            new QDBusServiceWatcher(StatusService, session, QDBusServiceWatcher::WatchForRegistration, this);
        connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &Bridge::read);
        read();
    }
    ~Bridge() override { QAccessible::removeActivationObserver(this); }

    // QAccessible::ActivationObserver: the bridge turned its events on or
    // off. It does so by itself once it has joined the bus; the adaptor it
    // registers then is guarded, and the status applied, once it is done.
    void accessibilityActiveChanged(bool) override
    {
        QMetaObject::invokeMethod(this, &Bridge::settle, Qt::QueuedConnection);
    }

private:
    void read()
    {
        QDBusMessage ask =
            QDBusMessage::createMethodCall(StatusService, StatusPath, PropertiesInterface, QStringLiteral("GetAll"));
        ask << StatusInterface;
        auto* call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(ask), this);
        connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<QVariantMap> reply = *call;
            if (reply.isError())
                return;
            const QVariantMap status = reply.value();
            wanted_ = status.value(QStringLiteral("IsEnabled")).toBool() ||
                      status.value(QStringLiteral("ScreenReaderEnabled")).toBool();
            settle();
        });
    }

    void settle()
    {
        QObject* bridge = accessibilityBus().objectRegisteredAt(BridgePath);
        if (!bridge)
            return; // Qt has not joined the bus yet; it tells when it has
        guardObjects();
        if (wanted_ && QAccessible::isActive() != *wanted_ &&
            bridge->metaObject()->indexOfSlot("enabledChanged(bool)") >= 0)
            QMetaObject::invokeMethod(bridge, "enabledChanged", Q_ARG(bool, *wanted_));
    }

    void guardObjects()
    {
        QDBusConnection bus = accessibilityBus();
        auto* adaptor = qobject_cast<QDBusVirtualObject*>(bus.objectRegisteredAt(ObjectsPath));
        if (!adaptor || adaptor == guard_)
            return;
        delete guard_;
        guard_ = new GuardedObjects(adaptor);
        guard_->setParent(this);
        bus.unregisterObject(ObjectsPath, QDBusConnection::UnregisterNode);
        if (!bus.registerVirtualObject(ObjectsPath, guard_, QDBusConnection::SubPath))
            bus.registerVirtualObject(ObjectsPath, adaptor, QDBusConnection::SubPath);
    }

    QTimer statusChanged_;
    std::optional<bool> wanted_; // once the status is known
    QPointer<GuardedObjects> guard_;
};

} // namespace

void joinAccessibilityBusWhateverTheStatus()
{
    userKeepsAccessibilityOn = qEnvironmentVariableIsSet(AlwaysOn);
    if (!userKeepsAccessibilityOn)
        qputenv(AlwaysOn, "1");
}

void lookAfterAccessibilityBridge()
{
    // Once the event loop runs: the start (the first window shown, the
    // bridge made with it) asks nothing more of the session bus.
    QTimer::singleShot(0, qApp, [] { new Bridge; });
}

bool tellAccessibleTextChanged(QAccessibleInterface* object, const char* property, const QString& text)
{
    QDBusConnection bus = accessibilityBus();
    if (!object || !bus.isConnected() || !QAccessible::isActive())
        return false;
    const QString path = ObjectsPath + QLatin1Char('/') + QString::number(QAccessible::uniqueId(object));
    QDBusMessage changed = QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"),
                                                      QStringLiteral("PropertyChange"));
    changed << QString::fromLatin1(property) << 0 << 0 << QVariant::fromValue(QDBusVariant(text)) << QVariantMap();
    return bus.send(changed);
}

} // namespace platform::qt
