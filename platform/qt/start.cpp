// Starting Qt: the platform it runs on, the X display checked before Qt
// touches it, and what Qt says while its platform starts, so that a start
// that cannot work is told in one line and ends with status 1, never with
// Qt's abort.
#include "../screens.h"
#include "../seam/runtime.h"
#include "qtbackend.h"

#include <QGuiApplication>
#include <QScreen>

#include <dirent.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <vector>

namespace platform::qt {

namespace {

// The value after the last -name (or --name) on the command line, as Qt
// reads its own options.
const char* optionValue(int argc, char** argv, std::string_view name)
{
    const char* value = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.starts_with("--"))
            arg.remove_prefix(1);
        if (arg == name)
            value = argv[++i];
    }
    return value;
}

bool waylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

// The descriptors a run takes, with room to spare: about a dozen for Qt,
// GLib, the X and session bus connections, accessibility and the claim
// on the display. Short of them, the first to fail says something else:
// libxcb's socket reads as a display where no X server answers, and GLib
// aborts when a thread's wake-up pipe cannot be made.
constexpr long FilesNeeded = 24;

std::optional<std::string> tooFewFiles()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    const long allowed = static_cast<long>(limit.rlim_cur);
    long open = 0;
    if (DIR* listed = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(listed))
            open += entry->d_name[0] != '.';
        ::closedir(listed);
        --open; // the listing's own
    } else if (errno == EMFILE) {
        open = allowed;
    } else {
        return std::nullopt; // no way to tell
    }
    if (allowed - open >= FilesNeeded)
        return std::nullopt;
    return "too few files may be open: the limit (ulimit -n) is " + std::to_string(allowed) + ", " +
           std::to_string(open) + " are open, and the clock needs " + std::to_string(FilesNeeded) + " more";
}

// The address space a run takes, with room to spare: it peaks at about
// 105 MB, most of it the threads' stacks and the libraries. Short of it,
// Qt waits for ever on a thread it could not start (the session bus's).
constexpr rlim_t AddressSpaceNeeded = 256 << 20;

std::optional<std::string> tooLittleAddressSpace()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= AddressSpaceNeeded)
        return std::nullopt;
    return "too little memory may be mapped: the limit (ulimit -v) is " + std::to_string(limit.rlim_cur >> 10) +
           " kB, and the clock needs " + std::to_string(AddressSpaceNeeded >> 10) + " kB";
}

// One platform, xcb, with or without options of its own: a list lets Qt
// fall back to the next when xcb cannot start.
bool onlyX11(std::string_view platform)
{
    return platform.substr(0, platform.find(':')) == "xcb" && platform.find(';') == std::string_view::npos;
}

// What Qt says while its platform starts is held back. A start that fails
// is then told in one line made of it; Qt's own last word on a failed start
// runs to several lines, ends in advice to reinstall, and aborts.
class StartMessages {
public:
    StartMessages(std::string program, std::string platform)
        : program_(std::move(program)), platform_(std::move(platform))
    {
        active_ = this;
        previous_ = qInstallMessageHandler(hold);
    }
    StartMessages(const StartMessages&) = delete;
    StartMessages& operator=(const StartMessages&) = delete;

    // After a start that worked, what was held back goes out as usual.
    ~StartMessages()
    {
        qInstallMessageHandler(previous_);
        active_ = nullptr;
        for (const Held& m : held_)
            qt_message_output(m.type, QMessageLogContext(nullptr, 0, nullptr, m.category.constData()), m.text);
    }

    std::string failure(const char* otherwise)
    {
        const std::lock_guard lock(mutex_);
        std::string reason;
        for (const Held& m : held_)
            reason += (reason.empty() ? "" : "; ") + firstLine(m.text);
        held_.clear();
        return "cannot start Qt's platform \"" + platform_ + "\": " + (reason.empty() ? otherwise : reason);
    }

private:
    struct Held {
        QtMsgType type;
        QByteArray category;
        QString text;
    };

    static std::string firstLine(const QString& text)
    {
        return text.section(QLatin1Char('\n'), 0, 0).trimmed().toStdString();
    }

    // Qt's closing words on a platform that would not start; what failed
    // was said before them.
    static bool closingWords(const QString& text)
    {
        return text.contains(QLatin1String("no Qt platform plugin could be initialized"));
    }

    static void hold(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        StartMessages* self = active_;
        if (!self) { // Qt's own threads may still say something as the start ends
            std::fprintf(stderr, "%s\n", qPrintable(text));
            return;
        }
        if (type != QtFatalMsg) {
            const std::lock_guard lock(self->mutex_);
            self->held_.push_back({type, QByteArray(context.category), text});
            return;
        }
        // Qt aborts once this returns: the one line, then the end.
        {
            const std::lock_guard lock(self->mutex_);
            if (self->held_.empty() || !closingWords(text))
                self->held_.push_back({type, QByteArray(context.category), text});
        }
        const std::string line = self->failure("it did not say why");
        std::fprintf(stderr, "%s: %s\n", self->program_.c_str(), line.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }

    inline static std::atomic<StartMessages*> active_ = nullptr;
    std::string program_, platform_;
    QtMessageHandler previous_ = nullptr;
    std::mutex mutex_;
    std::vector<Held> held_;
};

// The platform Qt is to start. The clock is an X11 program: a Wayland
// client can neither keep itself above other windows nor move itself, and
// the clock does both. So wherever there is an X display to go to (under
// Wayland, XWayland's), it runs on xcb, whatever QT_QPA_PLATFORM says for
// the user's other Qt programs; -platform on its own command line still
// wins, as in Qt. With no display, QT_QPA_PLATFORM is Qt's to try.
std::string choosePlatform(int argc, char** argv)
{
    if (const char* given = optionValue(argc, argv, "-platform"))
        return given;
    std::string platform = qEnvironmentVariable("QT_QPA_PLATFORM").toStdString();
    const bool display = optionValue(argc, argv, "-display") || !qEnvironmentVariableIsEmpty("DISPLAY");
    if (platform.empty() || (display && !onlyX11(platform))) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        platform = "xcb";
    }
    return platform;
}

} // namespace

std::optional<std::string> cannotDrawAt(double devicePixelsPerPixel)
{
    if (SupportedDensity(devicePixelsPerPixel))
        return std::nullopt;
    return UnsupportedDensity(devicePixelsPerPixel) +
           " (set by Xft.dpi or the session's Xft/DPI, QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS or QT_FONT_DPI)";
}

std::optional<std::string> startQt(int& argc, char** argv)
{
    if (auto cannot = tooFewFiles())
        return cannot;
    if (auto cannot = tooLittleAddressSpace())
        return cannot;
    const std::string platform = choosePlatform(argc, argv);
    if (onlyX11(platform))
        if (auto cannot = cannotShowOn(optionValue(argc, argv, "-display"), waylandSession()))
            return cannot;
    StartMessages messages(std::string(ProgramName(argc, argv)), platform);
    startApplication(argc, argv);
    if (QGuiApplication::screens().isEmpty()) {
        // A platform without a screen (linuxfb without a frame buffer)
        // would end at the first window.
        std::string failure = messages.failure("it has no screen to show the clock on");
        stopApplication();
        return failure;
    }
    for (const QScreen* screen : QGuiApplication::screens())
        if (auto cannot = cannotDrawAt(screen->devicePixelRatio())) {
            stopApplication();
            return cannot;
        }
    return std::nullopt;
}

} // namespace platform::qt
