// The null backend: no window system at all, only the state a window
// system would hold, so the portable run time can be tested anywhere. Its
// windows show nothing, its menus are dismissed, its text has a width of
// half its size a character, and its timers fire while tests process events.
#include "../accessible.h"
#include "../backend.h"
#include "../events.h"
#include "../shell.h"
#include "../faces.h"
#include "../form.h"
#include "../menus.h"
#include "../pixels.h"
#include "../scene.h"
#include "../testing.h"
#include "testing.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <thread>
#include <utility>

namespace platform::backend {

namespace {

using Clock = std::chrono::steady_clock;

std::deque<std::function<void()>>& tasks()
{
    static std::deque<std::function<void()>> queue;
    return queue;
}

bool quitting = false;
bool listening = false;                 // set by tests
std::optional<std::string> openFails;   // set by tests
std::optional<std::string> windowsFail;

// The session as tests set it up: whether another program holds the name,
// how often it was asked, and what a later start would run.
struct Session {
    bool heldElsewhere = false;
    int claims = 0;
    std::function<void()> startedAgain;
};
Session& session()
{
    static Session s;
    return s;
}

class NullWindow;
std::vector<NullWindow*>& windows()
{
    static std::vector<NullWindow*> all;
    return all;
}
NullWindow* active = nullptr;

class NullWindow : public Window {
public:
    NullWindow(Form& form, const WindowStyle& style) : form_(form), style_(style) { windows().push_back(this); }
    ~NullWindow() override
    {
        std::erase(windows(), this);
        if (active == this)
            active = nullptr;
    }

    void show(const Placement&) override
    {
        visible_ = true;
        if (style_.activateWhenShown)
            active = this;
    }
    void bringForward() override { state_ = WindowNormal, active = this; }
    bool visible() const override { return visible_; }
    void setWindowState(Integer state) override { state_ = state; }
    void setCaption(const std::string&) override {}
    void setPointer(Handle) override {}
    void setTopMost(bool) override {}
    void setShape(const Region*) override {}
    bool activate() override { return (active = this) != nullptr; }
    void moveWithMouse() override {}
    Menu* popupMenu(const std::vector<MenuEntry>&, std::optional<Point> at) override
    {
        menuPlaces_.push_back(at);
        return nullptr;
    }
    void accessibleValueChanged() override { ++valueChanges_; }
    void invalidate(const Region& area) override
    {
        invalidated_ += area;
        if (screen_.empty())
            return;
        // Painted at the next round of events, as a window system does.
        if (toPaint_.empty())
            post([this] {
                if (std::find(windows().begin(), windows().end(), this) != windows().end())
                    paintScreen(std::exchange(toPaint_, {}), false);
            });
        toPaint_ += area;
    }
    void paintNow(const Region& area) override
    {
        paintedNow_ += area;
        if (!screen_.empty())
            paintScreen(area, true);
    }
    void addButton(CommandButton& button, const Rect&, const Font&) override { buttons_.push_back(&button); }
    void focusButton(CommandButton& button) override { focused_ = &button; }
    void hide() { visible_ = false; }
    void close() override
    {
        visible_ = false;
        closed_ = true;
        post([this] { delete this; });
    }

    Form& form() const { return form_; }
    const WindowStyle& style() const { return style_; }
    Integer state() const { return state_; }
    bool closed() const { return closed_; }
    CommandButton* focused() const { return focused_; }
    const std::vector<CommandButton*>& buttons() const { return buttons_; }
    void focus(CommandButton* b) { focused_ = b; }
    Region takeInvalidated() { return std::exchange(invalidated_, {}); }
    Region takePaintedNow() { return std::exchange(paintedNow_, {}); }
    const std::vector<std::optional<Point>>& menuPlaces() const { return menuPlaces_; }
    int valueChanges() const { return valueChanges_; }

    // A screen that shows the window at a density, painted whole at first.
    void showOnScreen(double scale)
    {
        scale_ = scale;
        screen_ = Pixmap(static_cast<int>(std::ceil(form_.clientWidth() * scale)),
                         static_cast<int>(std::ceil(form_.clientHeight() * scale)), 0xFF000000u);
        paintScreen(Rect{0, 0, form_.clientWidth(), form_.clientHeight()}, false);
    }
    PixelView screen() { return screen_.view(); }

private:
    Form& form_;
    WindowStyle style_;
    bool visible_ = false, closed_ = false;
    Integer state_ = WindowNormal;
    std::vector<CommandButton*> buttons_;
    CommandButton* focused_ = nullptr;
    Region invalidated_, paintedNow_;
    std::vector<std::optional<Point>> menuPlaces_;
    int valueChanges_ = 0;
    Pixmap screen_;
    double scale_ = 1;
    Region toPaint_;

    void paintScreen(const Region& area, bool tick)
    {
        const Region pixels = area.scaledOut(scale_);
        if (!tick) {
            form_.scene().paint({screen_.view(), {0, 0}, scale_}, pixels, false);
            return;
        }
        // A tick is painted apart, into pixels of its own as a backend may
        // keep them, and only what the scene says it painted reaches the
        // screen: anything it did not paint there shows as magenta.
        const Rect box = pixels.bounds();
        Pixmap apart(box.width(), box.height(), 0xFFFF00FFu);
        const Region painted = form_.scene().paint({apart.view(), box.topLeft(), scale_}, pixels, true);
        CopyPixels(apart.view(), box.topLeft(), screen_.view(), {0, 0}, painted);
    }
};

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

class NullIcon : public shell::IconPeer {
public:
    bool update(const NotifyIcon&) override { return true; }
};

shell::NotificationArea& notificationArea()
{
    static shell::NotificationArea area([](const NotifyIcon&) { return std::make_unique<NullIcon>(); });
    return area;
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

} // namespace

std::unique_ptr<Window> createWindow(Form& form, Handle, const WindowStyle& style)
{
    if (windowsFail) {
        events::Fail(*windowsFail);
        return nullptr;
    }
    return std::make_unique<NullWindow>(form, style);
}

std::optional<std::string> open(int, char**, std::function<void()>)
{
    quitting = false;
    return openFails;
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
    ++session().claims;
    if (session().heldElsewhere)
        return SessionClaim::Taken;
    session().startedAgain = std::move(startedAgain);
    return SessionClaim::Claimed;
}

int loop()
{
    while (!quitting) {
        runTasks();
        runDueTimers();
        if (!tasks().empty())
            continue;
        if (timers().empty())
            break;   // nothing could ever happen
        auto next = timers().begin()->second.due;
        for (const auto& [timer, armed] : timers())
            next = std::min(next, armed.due);
        std::this_thread::sleep_until(next);
    }
    return 0;
}

void quit()
{
    quitting = true;
    for (NullWindow* w : windows())
        w->hide();
}

void post(std::function<void()> task)
{
    tasks().push_back(std::move(task));
}

void finish()
{
    runTasks();
    notificationArea().clear();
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
    timers()[&timer] = {Clock::now() + std::chrono::milliseconds(delayMs), delayMs, repeat};
}

void stopTimer(Timer& timer)
{
    timers().erase(&timer);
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
    return listening;
}

std::string shortTime(int hour, int minute)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", hour % 100, minute % 100);
    return text;
}

bool notifyIcon(std::uint32_t message, const NotifyIcon& data)
{
    return notificationArea().notify(message, data);
}

void removeIconsOf(Handle hWnd)
{
    notificationArea().removeIconsOf(hWnd);
}

std::size_t trayIcons()
{
    return notificationArea().size();
}

} // namespace platform::backend

namespace platform::testing {

using backend::NullWindow;

namespace {
NullWindow* windowOf(Form& form) { return static_cast<NullWindow*>(form.window()); }
}

void StartRunTime(int, char**) {}

void FailOpen(std::optional<std::string> why)
{
    backend::openFails = std::move(why);
}

void FailWindows(std::optional<std::string> why)
{
    backend::windowsFail = std::move(why);
}

void HoldSessionElsewhere(bool held)
{
    backend::session() = {held, 0, {}};
}

int SessionClaims()
{
    return backend::session().claims;
}

void StartAgain()
{
    if (auto& again = backend::session().startedAgain)
        backend::post(again);
}

DesktopWindow DesktopWindowOf(Form& form)
{
    NullWindow* w = windowOf(form);
    return w ? DesktopWindow{w->style().onEveryWorkspace, w->style().activateWhenShown} : DesktopWindow{};
}

Integer NativeWindowState(Form& form)
{
    NullWindow* w = windowOf(form);
    return w ? w->state() : WindowNormal;
}

Region TakeInvalidated(Form& form)
{
    NullWindow* w = windowOf(form);
    return w ? w->takeInvalidated() : Region();
}

Region TakePaintedNow(Form& form)
{
    NullWindow* w = windowOf(form);
    return w ? w->takePaintedNow() : Region();
}

void ShowOnScreen(Form& form, double scale)
{
    if (NullWindow* w = windowOf(form))
        w->showOnScreen(scale);
}

PixelView Screen(Form& form)
{
    NullWindow* w = windowOf(form);
    return w ? w->screen() : PixelView{};
}

void ListenAsAssistiveTechnology(bool listen)
{
    backend::listening = listen;
}

int ValueChangesTold(Form& form)
{
    NullWindow* w = windowOf(form);
    return w ? w->valueChanges() : 0;
}

std::vector<std::optional<Point>> MenuPlaces(Form& form)
{
    NullWindow* w = windowOf(form);
    return w ? w->menuPlaces() : std::vector<std::optional<Point>>{};
}

void ProcessEvents(int milliseconds)
{
    const auto until = backend::Clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        backend::runTasks();
        backend::runDueTimers();
    } while (backend::Clock::now() < until);
}

std::optional<TrayIconState> TrayIconOf(Handle hWnd, std::uint32_t uID)
{
    const backend::NotifyIcon* icon = backend::notificationArea().find(hWnd, uID);
    if (!icon)
        return std::nullopt;
    return TrayIconState{icon->tip, icon->hIcon};
}

Form* ActiveForm()
{
    return backend::active && !backend::active->closed() ? &backend::active->form() : nullptr;
}

void PressKey(Form& form, Key key)
{
    NullWindow* w = windowOf(form);
    if (!w)
        return;
    CommandButton* pressed = nullptr;
    if (key == Key::Enter)
        pressed = ButtonForKey(form, platform::Key::Enter);
    else if (key == Key::Escape)
        pressed = ButtonForKey(form, platform::Key::Escape);
    else if (key == Key::Space)
        pressed = w->focused();
    else if (key == Key::Menu || key == Key::ShiftF10)
        events::ContextMenuKey(form);
    else if (!w->buttons().empty()) {
        auto it = std::find(w->buttons().begin(), w->buttons().end(), w->focused());
        w->focus(it == w->buttons().end() || it + 1 == w->buttons().end() ? w->buttons().front() : *(it + 1));
    }
    if (pressed)
        events::Click(*pressed);
}

void ClickButton(Form& form, CommandButton& button)
{
    if (windowOf(form))
        events::Click(button);
}

namespace {

const char* roleName(AccessibleRole role)
{
    switch (role) {
    case AccessibleRole::Dialog: return "dialog";
    case AccessibleRole::Clock: return "clock";
    case AccessibleRole::StaticText: return "static text";
    case AccessibleRole::Graphic: return "graphic";
    case AccessibleRole::PushButton: return "push button";
    case AccessibleRole::Default:
    case AccessibleRole::Window: break;
    }
    return "window";
}

AccessibleObject objectOf(const accessible::Node& node, bool focused)
{
    const platform::Rect& r = node.place;
    return {roleName(node.role), node.name, node.value, {r.left, r.top, r.right, r.bottom}, focused, {}};
}

} // namespace

// The null backend has no system to hand the tree to: it is read as the
// run time describes it.
std::optional<AccessibleObject> ReadAccessible(Form& form)
{
    NullWindow* w = windowOf(form);
    if (!w)
        return std::nullopt;
    const accessible::Tree tree = accessible::Describe(form);
    AccessibleObject out = objectOf(tree.window, false);
    for (const accessible::Node& child : tree.children)
        out.children.push_back(objectOf(child, child.button && child.button == w->focused()));
    return out;
}

bool PressAccessible(Form& form, std::size_t child)
{
    if (!windowOf(form))
        return false;
    const accessible::Tree tree = accessible::Describe(form);
    if (child >= tree.children.size() || !tree.children[child].button)
        return false;
    for (CommandButton* b : TabOrder(form))
        if (b == tree.children[child].button)
            events::Click(*b);
    return true;
}

void CloseBox(Form& form)
{
    if (windowOf(form))
        events::Close(form);
}

CommandButton* FocusedButton(Form& form)
{
    NullWindow* w = windowOf(form);
    return w ? w->focused() : nullptr;
}

std::size_t ShownWindows()
{
    return static_cast<std::size_t>(std::count_if(backend::windows().begin(), backend::windows().end(),
                                                  [](const NullWindow* w) { return w->visible(); }));
}

} // namespace platform::testing
