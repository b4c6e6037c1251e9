// The application, the event loop, timers, signals and ending the program.
#include "../clock.h"
#include "../screens.h"
#include "../seam/backend.h"
#include "../seam/runtime.h"
#include "qtbackend.h"
#include "window.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPixmapCache>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>

#include <map>
#include <memory>
#include <vector>

namespace platform::qt {

namespace {

// Over MIT-SHM, Qt's xcb backing store asks the X server for a reply
// (GetInputFocus) before it paints again where its last image went, so the
// server is done reading the shared memory: two more wake-ups at every
// tick, of this thread and of Qt's X event reader. Sending the few
// kilobytes a tick repaints through the socket costs less than that.
// A choice the user made, either way, is left alone.
void preferImagesThroughTheSocket()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

// Qt's threads (the X event reader, the D-Bus connection's) each get an
// allocation arena of their own by default, most of it left unused
// by what they allocate; a clock has no use for the parallel allocation.
// And glibc raises the size from which a block gets a mapping of its own
// each time such a block is freed: once the About dialog's image has gone,
// blocks nearly as big come from the heap, and the holes they leave there
// are not given back. Held at its first value, 128 KiB, big blocks always
// go back to the system when freed.
void steadyAllocation()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM, SIGINT and SIGHUP ask the program to close, as the window
// manager's close does.
void watchSignals(std::function<void()> closeRequested)
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &sa, nullptr);
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [closeRequested = std::move(closeRequested)] {
        char buffer[16];
        while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        closeRequested();
    });
}

void keepWindowsOnScreens()
{
    std::vector<Rect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        screens.push_back({g.left(), g.top(), g.right() + 1, g.bottom() + 1});
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<FormWindow*>(w))
            window->keepOnScreens(screens);
}

// A screen whose density became one the program cannot be drawn at (Qt
// follows Xft/DPI as the session's settings change it, and any X client
// may own those) ends the program in one line.
void checkDensity(const QScreen* screen)
{
    if (auto cannot = cannotDrawAt(screen->devicePixelRatio()))
        Fail(*cannot);
}

// When the screens change (a new size, a monitor gone), each window no
// longer wholly on them moves onto the nearest, once the change has
// settled: a change comes as several reports, and the window manager may
// move windows of its own accord meanwhile.
void watchScreens()
{
    auto* settled = new QTimer(qApp);
    settled->setSingleShot(true);
    settled->setInterval(ScreensSettleMs);
    QObject::connect(settled, &QTimer::timeout, qApp, keepWindowsOnScreens);
    const auto watch = [settled](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, settled, qOverload<>(&QTimer::start));
        QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, qApp, [screen] { checkDensity(screen); });
        checkDensity(screen);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    QObject::connect(qApp, &QGuiApplication::screenAdded, settled, [settled, watch](QScreen* screen) {
        watch(screen);
        settled->start();
    });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, settled, qOverload<>(&QTimer::start));
}

// Never destroyed: a program that ends behind the run time's back (the
// window system went away) must not stop timers of a dispatcher that is gone.
std::map<Timer*, std::unique_ptr<QTimer>>& timers()
{
    static auto* armed = new std::map<Timer*, std::unique_ptr<QTimer>>;
    return *armed;
}

QApplication* application = nullptr;

} // namespace

void startApplication(int& argc, char** argv)
{
    application = new QApplication(argc, argv);
    // Qt keeps the pictures it makes for icons and for the style's buttons
    // in a cache it looks at again 30 s after something goes in, a wake-up
    // of its own in a program that otherwise wakes only to tick. The clock
    // draws those few small pictures seldom enough to make them afresh.
    QPixmapCache::setCacheLimit(0);
    useApplicationStyle();
    describeWindowsToAccessibility();
    QApplication::setQuitOnLastWindowClosed(false); // only End or the start-up form's Unload ends the program
    // A tick that waits in an event loop of its own (a menu, a dialog) has
    // its changes painted as any others are, while it waits.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, qApp, [] { events::AboutToWait(); });
}

void stopApplication()
{
    delete application;
    application = nullptr;
}

} // namespace platform::qt

namespace platform::backend {

std::optional<std::string> open(int argc, char** argv, std::function<void()> closeRequested)
{
    qt::steadyAllocation();
    qt::preferImagesThroughTheSocket();
    qt::joinAccessibilityBusWhateverTheStatus();
    static int count = argc; // Qt keeps a reference to it
    if (auto failed = qt::startQt(count, argv))
        return failed;
    qt::lookAfterAccessibilityBridge();
    qt::sayWhenTheDisplayGoes(ProgramName(argc, argv));
    qt::watchTheDisplay();
    qt::watchSignals(std::move(closeRequested));
    qt::watchScreens();
    return std::nullopt;
}

std::string commandLineHelp()
{
    return "Qt's own options work too, such as -platform NAME and -display DISPLAY.\n";
}

// A program started from a desktop's menu writes where the session logs.
std::FILE* standardStream(bool error)
{
    return error ? stderr : stdout;
}

void showMessage(const std::string&, const std::string&, bool) {}

SessionClaim claimSession(const std::string& name, std::function<void()> startedAgain)
{
    return qt::claimDisplay(name, std::move(startedAgain));
}

int loop()
{
    return QApplication::exec();
}

void quit()
{
    // Every window goes at once, and every event loop, nested ones too, ends.
    for (QWidget* w : QApplication::topLevelWidgets())
        w->hide();
    QCoreApplication::exit(0);
}

void post(std::function<void()> task)
{
    QTimer::singleShot(0, qApp, std::move(task));
}

void finish()
{
    qt::timers().clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qt::stopApplication();
}

Date localTime()
{
    return CLocalTime();
}

bool releaseCapture()
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    return true;
}

void startTimer(Timer& timer, int delayMs, bool repeat)
{
    auto& slot = qt::timers()[&timer];
    if (!slot) {
        slot = std::make_unique<QTimer>();
        slot->setTimerType(Qt::PreciseTimer);
        Timer* control = &timer;
        QObject::connect(slot.get(), &QTimer::timeout, qApp, [control] { events::TimerFired(*control); });
    }
    slot->setSingleShot(!repeat);
    slot->start(delayMs);
}

void stopTimer(Timer& timer)
{
    auto it = qt::timers().find(&timer);
    if (it == qt::timers().end())
        return;
    // It may be the very timer whose timeout is being delivered.
    it->second->stop();
    it->second.release()->deleteLater();
    qt::timers().erase(it);
}

} // namespace platform::backend
