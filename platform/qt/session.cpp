// The program's life on its X display: one clock a display and user, and
// its end in one line of its own when the display goes away.
#include "../seam/backend.h"
#include "../seam/runtime.h"
#include "qtbackend.h"
#include "xcb.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Last: its macros (None, Bool, Status) are nobody else's business here.
#include <X11/Xlib.h>

namespace platform::qt {

namespace {

// What a later start says to the clock that holds the display, and its
// answer. A start that hears nothing within the time below says so.
constexpr std::string_view StartedAgain = "started again";
constexpr std::string_view Acknowledged = "acknowledged";
constexpr int AnswerWithinMs = 2000;
// Of requests waiting, those read at one go: a flood of them leaves the
// clock ticking between goes.
constexpr int RequestsAtOnce = 64;

// A name in the abstract namespace, for the user and the X server: its
// host and display number, so ":0", ":0.1" and "unix:0" are one server.
sockaddr_un claimAddress(const std::string& name, const char* display, socklen_t& length)
{
    std::string server = display ? display : "";
    char* host = nullptr;
    int number = 0;
    if (xcb_parse_display(display, &host, &number, nullptr)) {
        const std::string h = host ? host : "";
        server = (h == "unix" ? "" : h) + ":" + std::to_string(number);
    }
    std::free(host);
    const std::string text = name + "-" + std::to_string(::getuid()) + "-" + server;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path[0] stays 0: abstract. A name too long to fit is cut short.
    const std::size_t n = std::min(text.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, text.data(), n);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return address;
}

int datagramSocket()
{
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    // Each datagram comes with its sender's credentials, as the kernel
    // vouches for them.
    if (fd >= 0)
        ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
    return fd;
}

// One datagram, if one waits: its text, and whether the kernel vouches
// it comes from this user. from gets the sender's address.
std::optional<std::string> receive(int fd, sockaddr_un& from, socklen_t& fromLength, bool& ours)
{
    char text[64];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    iovec part{text, sizeof text};
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(fd, &message, MSG_DONTWAIT);
    if (n < 0)
        return std::nullopt;
    fromLength = message.msg_namelen;
    ours = false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
            ucred who;
            std::memcpy(&who, CMSG_DATA(c), sizeof who);
            ours = who.uid == ::getuid();
        }
    return std::string(text, static_cast<std::size_t>(n));
}

bool sameAddress(const sockaddr_un& a, socklen_t aLength, const sockaddr_un& b, socklen_t bLength)
{
    return aLength == bLength && std::memcmp(&a, &b, aLength) == 0;
}

// The clock's side: each later start of this user's is answered at once,
// and the clock comes forward once the requests waiting are read.
class SessionHolder {
public:
    void hold(int fd, std::function<void()> startedAgain)
    {
        fd_ = fd;
        startedAgain_ = std::move(startedAgain);
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, qApp, [this] { answer(); });
    }

private:
    void answer()
    {
        bool again = false;
        for (int i = 0; i < RequestsAtOnce; ++i) {
            sockaddr_un from{};
            socklen_t fromLength = 0;
            bool ours = false;
            const std::optional<std::string> text = receive(fd_, from, fromLength, ours);
            if (!text)
                break;
            // Only a start that can hear the answer, of this user's, counts.
            if (!ours || *text != StartedAgain || fromLength <= sizeof(sa_family_t))
                continue;
            ::sendto(fd_, Acknowledged.data(), Acknowledged.size(), MSG_DONTWAIT,
                     reinterpret_cast<const sockaddr*>(&from), fromLength);
            again = true;
        }
        if (again)
            QTimer::singleShot(0, qApp, startedAgain_); // once the event is over
    }

    int fd_ = -1;
    std::function<void()> startedAgain_;
};

enum class Told { Answered, Silent, Gone };

// A later start's side: tells the holder and waits for its answer.
Told tellHolder(const sockaddr_un& holder, socklen_t holderLength)
{
    const int fd = datagramSocket();
    if (fd < 0)
        return Told::Silent;
    // Bound to a name of the kernel's choosing, so the answer can come back.
    sockaddr_un own{};
    own.sun_family = AF_UNIX;
    Told told = Told::Silent;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&own), sizeof own.sun_family) == 0) {
        if (::sendto(fd, StartedAgain.data(), StartedAgain.size(), 0, reinterpret_cast<const sockaddr*>(&holder),
                     holderLength) < 0)
            told = errno == ECONNREFUSED ? Told::Gone : Told::Silent;
        else {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(AnswerWithinMs);
            while (told == Told::Silent) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                        .count();
                pollfd waiting{fd, POLLIN, 0};
                if (left <= 0 || ::poll(&waiting, 1, static_cast<int>(left)) <= 0)
                    break;
                sockaddr_un from{};
                socklen_t fromLength = 0;
                bool ours = false;
                const std::optional<std::string> text = receive(fd, from, fromLength, ours);
                if (text && ours && *text == Acknowledged && sameAddress(from, fromLength, holder, holderLength))
                    told = Told::Answered;
            }
        }
    }
    ::close(fd);
    return told;
}

SessionHolder& sessionHolder()
{
    static SessionHolder holder;
    return holder;
}

} // namespace

// The program binds a datagram socket to a name in the abstract namespace
// made of its own name, the user's id and the X server. The kernel lets
// one socket at a time bind a name, whatever order programs ask in, and
// frees it when the program ends, however it ends. A server grab cannot
// stand in for that: under XWayland it did not keep three programs started
// at once apart. A later start tells the holder through the socket and
// waits for its answer; the kernel vouches for the user on both sides.
backend::SessionClaim claimDisplay(const std::string& name, std::function<void()> startedAgain)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return backend::SessionClaim::Unknown;
    socklen_t length = 0;
    const sockaddr_un address = claimAddress(name, DisplayString(x11->display()), length);
    const int fd = datagramSocket();
    if (fd < 0)
        return backend::SessionClaim::Unknown;
    // The holder may end between a failed bind and the word sent to it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
            sessionHolder().hold(fd, std::move(startedAgain));
            return backend::SessionClaim::Claimed;
        }
        if (errno != EADDRINUSE)
            break;
        const Told told = tellHolder(address, length);
        if (told != Told::Gone) {
            ::close(fd);
            if (told == Told::Silent)
                Fail("another clock holds this display and does not answer");
            return backend::SessionClaim::Taken;
        }
    }
    ::close(fd);
    return backend::SessionClaim::Unknown;
}

namespace {

std::string& programName()
{
    static std::string name = "mirvale";
    return name;
}

std::string& displayName()
{
    static std::string name;
    return name;
}

[[noreturn]] void displayGone()
{
    std::fprintf(stderr, "%s: lost display %s: its X server closed the connection or went away\n",
                 programName().c_str(), displayName().c_str());
    std::fflush(stderr);
    std::exit(1);
}

int onDisplayGone(Display*)
{
    displayGone();
}

QtMessageHandler qtHandler = nullptr;

// Qt may see the connection break before Xlib does, and says so in its own
// words before it ends the program.
void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.startsWith(QLatin1String("The X11 connection broke")))
        displayGone();
    if (qtHandler)
        qtHandler(type, context, text);
}

} // namespace

void sayWhenTheDisplayGoes(std::string_view program)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return;
    programName() = program;
    displayName() = DisplayString(x11->display());
    XSetIOErrorHandler(onDisplayGone);
    qtHandler = qInstallMessageHandler(onQtMessage);
}

} // namespace platform::qt
