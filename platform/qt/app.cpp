// Start-up, the message loop, signals and ending the program.
#include "../backend.h"
#include "../winapi.h"
#include "../events.h"
#include "qtbackend.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>

#include <vector>

namespace platform::backend {

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM, SIGINT and SIGHUP close the start-up form as the window
// manager's close does, so its Unload event runs.
void watchSignals(DefaultInstanceBase& startup)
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
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [&startup] {
        char buffer[16];
        while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        if (Form* form = startup.loadedForm())
            events::Close(*form);
        else
            QCoreApplication::exit(0);
    });
}

// Under Wayland the clock runs through XWayland: a Wayland client can
// neither keep itself above other windows nor move itself, and the clock
// does both. A platform the user chose, by QT_QPA_PLATFORM or -platform
// (which wins over the environment), is left alone.
void preferX11UnderWayland()
{
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                         qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
    if (wayland && !qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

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

std::vector<std::unique_ptr<Form>>& unloaded()
{
    static std::vector<std::unique_ptr<Form>> forms;
    return forms;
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

} // namespace

int run(int argc, char** argv, DefaultInstanceBase& startup)
{
    steadyAllocation();
    preferX11UnderWayland();
    preferImagesThroughTheSocket();
    QApplication app(argc, argv);
    qt::useApplicationStyle();
    app.setQuitOnLastWindowClosed(false);   // only End or the start-up form's Unload ends the program
    watchSignals(startup);

    Form& form = startup.form();
    if (!Ended())
        form.Show();
    const int status = Ended() ? 0 : app.exec();

    // Forms go while the application still exists.
    for (DefaultInstanceBase* instance : DefaultInstanceBase::all())
        instance->release();
    unloaded().clear();
    return status;
}

void end()
{
    // Every window goes at once, and every event loop, nested ones too, ends.
    for (QWidget* w : QApplication::topLevelWidgets())
        w->hide();
    QCoreApplication::exit(0);
}

void deferDelete(std::unique_ptr<Form> form)
{
    unloaded().push_back(std::move(form));
    if (unloaded().size() == 1)
        QTimer::singleShot(0, [] { unloaded().clear(); });
}

bool releaseCapture()
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    return true;
}

} // namespace platform::backend
