// The test seams of the null backend: its windows read back, input given
// to them as a window system would deliver it, and what tests set.
#include "testing.h"

#include "../accessible.h"
#include "../events.h"
#include "../formcore.h"
#include "../seam/runtime.h"
#include "null.h"

#include <algorithm>

namespace platform::testing {

using null::NullWindow;

namespace {

NullWindow* windowOf(Form& form)
{
    return static_cast<NullWindow*>(CoreOf(form).window());
}

Rect rectOf(const platform::Rect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

} // namespace

void StartRunTime(int, char**) {}

void ProcessEvents(int milliseconds)
{
    const auto until = null::Clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        null::runTasks();
        null::runDueTimers();
    } while (null::Clock::now() < until);
}

void FailOpen(std::optional<std::string> why)
{
    null::openFails = std::move(why);
}

void FailWindows(std::optional<std::string> why)
{
    null::windowsFail = std::move(why);
}

void HoldSessionElsewhere(bool held, bool answers)
{
    null::session() = {held, answers, 0, {}};
}

int SessionClaims()
{
    return null::session().claims;
}

void StartAgain()
{
    if (auto& again = null::session().startedAgain)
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

void MinimiseAsTheSystem(Form& form)
{
    if (NullWindow* w = windowOf(form)) {
        w->setWindowState(WindowMinimized);
        events::WindowStateChanged(form, WindowMinimized);
    }
}

std::optional<WindowKept> KeptByWindow(Form& form)
{
    NullWindow* w = windowOf(form);
    if (!w)
        return std::nullopt;
    WindowKept kept;
    kept.caption = w->caption();
    kept.pointer = w->pointer();
    kept.topMost = w->topMost();
    if (const auto& shape = w->shape()) {
        kept.shape.emplace();
        for (const platform::Rect& r : shape->rects())
            kept.shape->push_back(rectOf(r));
    }
    if (const auto& placement = w->placement())
        kept.shownAt = placement->bySystem ? std::nullopt
                                           : std::optional<Point>(Point{placement->clientLeft, placement->clientTop});
    kept.broughtForward = w->broughtForward();
    kept.menuBroughtForward = w->menuBroughtForward();
    kept.moves = w->moves();
    for (const NullWindow::Button& b : w->buttons())
        kept.buttons.push_back({b.button, rectOf(b.place), b.font.Name});
    return kept;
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
    null::listening = listen;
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

Form* ActiveForm()
{
    NullWindow* active = null::activeWindow();
    return active && !active->closed() ? &active->form() : nullptr;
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
        // Tab: the focus to the next button, round to the first.
        const auto& buttons = w->buttons();
        auto it = std::find_if(buttons.begin(), buttons.end(),
                               [&](const NullWindow::Button& b) { return b.button == w->focused(); });
        w->focus(it == buttons.end() || it + 1 == buttons.end() ? buttons.front().button : (it + 1)->button);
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
    case AccessibleRole::Dialog:
        return "dialog";
    case AccessibleRole::Clock:
        return "clock";
    case AccessibleRole::StaticText:
        return "static text";
    case AccessibleRole::Graphic:
        return "graphic";
    case AccessibleRole::PushButton:
        return "push button";
    case AccessibleRole::Default:
    case AccessibleRole::Window:
        break;
    }
    return "window";
}

AccessibleObject objectOf(const accessible::Node& node, bool focused)
{
    return {roleName(node.role), node.name, node.value, rectOf(node.place), focused, {}};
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
    for (CommandButton* b : TabOrder(CoreOf(form)))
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
    return static_cast<std::size_t>(std::count_if(null::windows().begin(), null::windows().end(),
                                                  [](const NullWindow* w) { return w->visible(); }));
}

} // namespace platform::testing
