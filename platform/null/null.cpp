// The null backend: no window system at all, only the state a window
// system would hold, so the portable run time can be tested anywhere. Its
// windows keep what they were asked to show, and show it on a screen of
// their own where a test gives them one; its menus are dismissed, its text
// has a width of half its size a character, and its timers fire while
// tests process events.
#include "null.h"

#include "../clock.h"
#include "../faces.h"
#include "../pixels.h"
#include "../raster.h"
#include "../seam/runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <thread>
#include <utility>

namespace platform::null {

namespace {

std::deque<std::function<void()>>& tasks()
{
    static std::deque<std::function<void()>> queue;
    return queue;
}

bool quitting = false;
NullWindow* active = nullptr;

struct Armed {
    Clock::time_point due;
    int delay;
    bool repeat;
};
std::map<Timer*, Armed>& timers()
{
    static std::map<Timer*, Armed> armed;
    return armed;
}

class NullIcon : public backend::IconPeer {
public:
    bool update(const backend::NotifyIcon&) override { return true; }
};

} // namespace

bool listening = false;
std::optional<std::string> openFails;
std::optional<std::string> windowsFail;

Session& session()
{
    static Session s;
    return s;
}

std::vector<NullWindow*>& windows()
{
    static std::vector<NullWindow*> all;
    return all;
}

NullWindow* activeWindow()
{
    return active;
}

NullWindow::NullWindow(Form& form, const backend::WindowStyle& style)
    : form_(form), style_(style), caption_(style.caption), pointer_(0)
{
    windows().push_back(this);
}

NullWindow::~NullWindow()
{
    std::erase(windows(), this);
    if (active == this)
        active = nullptr;
}

void NullWindow::show(const backend::Placement& placement)
{
    visible_ = true;
    placement_ = placement;
    if (style_.activateWhenShown)
        active = this;
}

void NullWindow::bringForward()
{
    state_ = WindowNormal;
    active = this;
    ++broughtForward_;
}

void NullWindow::setShape(const Region* shape)
{
    if (shape)
        shape_ = *shape;
    else
        shape_.reset();
}

bool NullWindow::activate()
{
    active = this;
    return true;
}

bool NullWindow::hasKeyboard() const
{
    return active == this && !closed_;
}

Menu* NullWindow::popupMenu(const MenuEntry&, std::optional<Point> at)
{
    menuPlaces_.push_back(at);
    return nullptr;
}

void NullWindow::addButton(CommandButton& button, const backend::ButtonStyle& style)
{
    buttons_.push_back({&button, style.place, style.font});
}

void NullWindow::close()
{
    visible_ = false;
    closed_ = true;
    backend::post([this] { delete this; });
}

void NullWindow::invalidate(const Region& area)
{
    invalidated_ += area;
    if (screen_.empty())
        return;
    // Painted at the next round of events, as a window system does.
    if (toPaint_.empty())
        backend::post([this] {
            if (std::find(windows().begin(), windows().end(), this) != windows().end())
                paintScreen(std::exchange(toPaint_, {}), false);
        });
    toPaint_ += area;
}

void NullWindow::paintNow(const Region& area)
{
    paintedNow_ += area;
    if (!screen_.empty())
        paintScreen(area, true);
}

void NullWindow::showOnScreen(double scale)
{
    scale_ = scale;
    screen_ = Pixmap(static_cast<int>(std::ceil(style_.clientWidth * scale)),
                     static_cast<int>(std::ceil(style_.clientHeight * scale)), 0xFF000000u);
    paintScreen(Rect{0, 0, style_.clientWidth, style_.clientHeight}, false);
}

void NullWindow::paintScreen(const Region& area, bool tick)
{
    const Region pixels = area.scaledOut(scale_);
    if (!tick) {
        PaintWindow(form_, {screen_.view(), {0, 0}, scale_}, pixels, false);
        return;
    }
    // A tick is painted apart, into pixels of its own as a backend may
    // keep them, and only what the scene says it painted reaches the
    // screen: anything it did not paint there shows as magenta.
    const Rect box = pixels.bounds();
    Pixmap apart(box.width(), box.height(), 0xFFFF00FFu);
    const Region painted = PaintWindow(form_, {apart.view(), box.topLeft(), scale_}, pixels, true);
    CopyPixels(apart.view(), box.topLeft(), screen_.view(), {0, 0}, painted);
}

Region NullWindow::takeInvalidated()
{
    return std::exchange(invalidated_, {});
}

Region NullWindow::takePaintedNow()
{
    return std::exchange(paintedNow_, {});
}

void runDueTimers()
{
    const auto now = Clock::now();
    std::vector<Timer*> due;
    for (auto& [timer, armed] : timers())
        if (armed.due <= now)
            due.push_back(timer);
    for (Timer* timer : due) {
        auto it = timers().find(timer);
        if (it == timers().end())
            continue;
        if (it->second.repeat)
            it->second.due += std::chrono::milliseconds(it->second.delay);
        else
            timers().erase(it);
        events::TimerFired(*timer);
    }
}

void runTasks()
{
    while (!tasks().empty()) {
        auto task = std::move(tasks().front());
        tasks().pop_front();
        task();
    }
}

} // namespace platform::null

namespace platform::backend {

using null::NullWindow;

std::unique_ptr<Window> createWindow(Form& form, Handle, const WindowStyle& style)
{
    if (null::windowsFail) {
        Fail(*null::windowsFail);
        return nullptr;
    }
    return std::make_unique<NullWindow>(form, style);
}

// Taken by value as backend.h declares it, for the backends that keep it;
// this one has no system to ask it to close.
std::optional<std::string> open(int, char**, std::function<void()>) // NOLINT(performance-unnecessary-value-param)
{
    null::quitting = false;
    return null::openFails;
}

std::string commandLineHelp()
{
    return "";
}

std::FILE* standardStream(bool error)
{
    return error ? stderr : stdout;
}

void showMessage(const std::string&, const std::string&, bool) {}

SessionClaim claimSession(const std::string&, std::function<void()> startedAgain)
{
    null::Session& session = null::session();
    ++session.claims;
    if (session.heldElsewhere) {
        if (!session.holderAnswers)
            Fail("another clock holds this session and does not answer");
        return SessionClaim::Taken;
    }
    session.startedAgain = std::move(startedAgain);
    return SessionClaim::Claimed;
}

int loop()
{
    while (!null::quitting) {
        null::runTasks();
        null::runDueTimers();
        if (!null::tasks().empty())
            continue;
        if (null::timers().empty())
            break; // nothing could ever happen
        auto next = null::timers().begin()->second.due;
        for (const auto& [timer, armed] : null::timers())
            next = std::min(next, armed.due);
        std::this_thread::sleep_until(next);
    }
    return 0;
}

void quit()
{
    null::quitting = true;
    for (NullWindow* w : null::windows())
        w->hide();
}

void post(std::function<void()> task)
{
    null::tasks().push_back(std::move(task));
}

void finish()
{
    null::runTasks();
}

bool releaseCapture()
{
    return true;
}

Date localTime()
{
    return CLocalTime();
}

void startTimer(Timer& timer, int delayMs, bool repeat)
{
    null::timers()[&timer] = {null::Clock::now() + std::chrono::milliseconds(delayMs), delayMs, repeat};
}

void stopTimer(Timer& timer)
{
    null::timers().erase(&timer);
}

TextSize measureText(const Font& font, const std::string& text)
{
    const int size = PixelSizeOf(font);
    const auto characters = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
    return {static_cast<int>(characters) * size / 2, size + 2};
}

Coverage textCoverage(const Font&, const std::string&, double, double, double, double)
{
    return {};
}

bool assistiveTechnologyListening()
{
    return null::listening;
}

std::string shortTime(int hour, int minute)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", hour % 100, minute % 100);
    return text;
}

std::unique_ptr<IconPeer> makeIconPeer(const NotifyIcon&)
{
    return std::make_unique<null::NullIcon>();
}

} // namespace platform::backend
