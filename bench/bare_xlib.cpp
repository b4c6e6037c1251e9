// The least an X clock can do once a second: a timerfd wakes it, it clears
// its window and draws three lines. bench/idle measures it beside the clock
// as the floor of what ticking costs on X, at the size it is given
// (bench_bare_xlib WIDTH HEIGHT, 139 x 141 by default).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void drawHands(Display* d, Window w, GC gc, int width, int height)
{
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    const int cx = width / 2, cy = height / 2;
    const double r = std::min(width, height) * 0.4;
    const auto hand = [&](double turn, double length) {
        const double a = turn * 2 * M_PI;
        XDrawLine(d, w, gc, cx, cy, cx + int(std::lround(length * std::sin(a))),
                  cy - int(std::lround(length * std::cos(a))));
    };
    XClearWindow(d, w);
    hand((local.tm_hour % 12 + local.tm_min / 60.0) / 12, r * 0.6);
    hand(local.tm_min / 60.0, r * 0.9);
    hand(local.tm_sec / 60.0, r);
    XFlush(d);
}

} // namespace

int main(int argc, char** argv)
{
    const int width = argc > 2 ? std::atoi(argv[1]) : 139, height = argc > 2 ? std::atoi(argv[2]) : 141;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 1;
    const int screen = DefaultScreen(d);
    const Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, width, height, 0, BlackPixel(d, screen),
                                         WhitePixel(d, screen));
    XStoreName(d, w, "Bare Xlib");
    XSelectInput(d, w, ExposureMask);
    const GC gc = XCreateGC(d, w, 0, nullptr);
    XSetForeground(d, gc, BlackPixel(d, screen));
    XMapWindow(d, w);
    XFlush(d);

    // Each second on the second, as the clock ticks.
    const int timer = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC);
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const itimerspec every{{1, 0}, {now.tv_sec + 1, 0}};
    timerfd_settime(timer, TFD_TIMER_ABSTIME, &every, nullptr);

    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {timer, POLLIN, 0}};
    for (;;) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == Expose && e.xexpose.count == 0)
                drawHands(d, w, gc, width, height);
        }
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[0].revents & (POLLERR | POLLHUP))
            return 0;
        if (fds[1].revents & POLLIN) {
            std::uint64_t expirations;
            if (read(timer, &expirations, sizeof expirations) == sizeof expirations)
                drawHands(d, w, gc, width, height);
        }
    }
}
