#include "events.h"

#include "accessible.h"
#include "clock.h"
#include "form.h"
#include "formcore.h"
#include "gdi.h"
#include "menus.h"
#include "messages.h"
#include "scene.h"
#include "timers.h"
#include "timing.h"
#include "windowtable.h"
#include "seam/backend.h"
#include "seam/runtime.h"

namespace platform::events {

namespace {

Label* labelAt(Form& form, Single x, Single y)
{
    for (Control* c : CoreOf(form).controls()) {
        if (c->kind() != Control::Kind::Label)
            continue;
        auto* label = static_cast<Label*>(c);
        if (label->Visible != False && x >= label->Left && x < label->Left + label->Width && y >= label->Top &&
            y < label->Top + label->Height)
            return label;
    }
    return nullptr;
}

Single toUnits(const Form& form, int pixels)
{
    return static_cast<Single>(pixels / CoreOf(form).pixelsPerUnit());
}

} // namespace

void MouseDown(Form& form, Integer button, Integer shift, int x, int y)
{
    if (Ended())
        return;
    const Single ux = toUnits(form, x), uy = toUnits(form, y);
    if (Label* label = labelAt(form, ux, uy)) {
        // A label reports the press in its own coordinates.
        if (label->MouseDown)
            label->MouseDown(button, shift, ux - label->Left, uy - label->Top);
        return;
    }
    form.Form_MouseDown(button, shift, ux, uy);
}

void MouseMove(Form& form, Integer buttons, Integer shift, int x, int y)
{
    std::uint32_t keys = 0;
    if (buttons & LeftButton)
        keys |= MK_LBUTTON;
    if (buttons & RightButton)
        keys |= MK_RBUTTON;
    if (buttons & MiddleButton)
        keys |= MK_MBUTTON;
    if (shift & 1)
        keys |= MK_SHIFT;
    if (shift & 2)
        keys |= MK_CONTROL;
    const auto lParam = static_cast<std::int32_t>((static_cast<std::uint32_t>(y) & 0xFFFF) << 16 |
                                                  (static_cast<std::uint32_t>(x) & 0xFFFF));
    WindowProc(form.hWnd(), WM_MOUSEMOVE, keys, lParam);
}

std::int32_t WindowProc(Handle hWnd, std::uint32_t msg, std::uint32_t wParam, std::int32_t lParam)
{
    Form* form = FormOf(hWnd);
    if (Ended() || !form)
        return 0;
    if (msg == WM_MOUSEMOVE) {
        Integer button = 0, shift = 0;
        if (wParam & MK_LBUTTON)
            button |= LeftButton;
        if (wParam & MK_RBUTTON)
            button |= RightButton;
        if (wParam & MK_MBUTTON)
            button |= MiddleButton;
        if (wParam & MK_SHIFT)
            shift |= 1;
        if (wParam & MK_CONTROL)
            shift |= 2;
        const auto x = static_cast<std::int16_t>(lParam & 0xFFFF);
        const auto y = static_cast<std::int16_t>(lParam >> 16 & 0xFFFF);
        form->Form_MouseMove(button, shift, toUnits(*form, x), toUnits(*form, y));
    } else if (msg == WM_NCLBUTTONDOWN && wParam == HTCAPTION) {
        if (backend::Window* w = CoreOf(*form).window())
            w->moveWithMouse();
    }
    return 0;
}

void ContextMenuKey(Form& form)
{
    const FormCore& core = CoreOf(form);
    if (Ended() || !core.loaded())
        return;
    const Region* shape = gdi::FindRegion(core.shapeRegion());
    const Rect outline =
        shape && !shape->empty() ? shape->bounds() : Rect{0, 0, core.clientWidth(), core.clientHeight()};
    const Point centre{(outline.left + outline.right) / 2, (outline.top + outline.bottom) / 2};
    KeyboardPopup here(centre);
    MouseDown(form, RightButton, 0, centre.x, centre.y);
}

void Click(Menu& item)
{
    if (!Ended() && item.Click)
        item.Click();
}

void Click(CommandButton& button)
{
    if (!Ended() && button.Click)
        button.Click();
}

void Close(Form& form)
{
    Unload(form);
}

namespace {

// A window with a title bar but no minimise button is not to be minimised,
// yet window managers offer it anyway (openbox, KWin; under Wine too), and
// one without a taskbar button is then nowhere to be seen.
bool staysUp(const FormDesign& design)
{
    return design.BorderStyle != 0 && !design.MinButton;
}

} // namespace

void WindowStateChanged(Form& form, Integer state)
{
    if (Ended())
        return;
    form.WindowState.store(state);
    const FormCore& core = CoreOf(form);
    if (state != WindowMinimized || core.minimisedByProgram || !core.loaded() || !staysUp(core.design()))
        return;
    // Once the event that minimised it is over, unless something brought it
    // back meanwhile or the program minimised it since.
    backend::post([hWnd = core.hWnd()] {
        const Form* minimised = FormOf(hWnd);
        if (Ended() || !minimised || minimised->WindowState != WindowMinimized || CoreOf(*minimised).minimisedByProgram)
            return;
        CoreOf(*minimised).window()->bringForward();
    });
}

void SurfaceMadeAnew(Form& form)
{
    const FormCore& core = CoreOf(form);
    if (!Ended() && core.hasScene())
        core.scene().changedAll();
}

void TimerFired(Timer& timer)
{
    // A tick that waits in an event loop of its own is not run again meanwhile.
    if (Ended() || timer.ticking || !CoreOf(timer.form()).loaded())
        return;
    if (!timer.AlignToWallClock) {
        Tick(timer);
        return;
    }
    const std::int64_t now = WallClockMs();
    const timing::Wake wake = timing::OnWake(now, timer.Interval, timer.lastTick);
    if (wake.tick) {
        timer.lastTick = now;
        Tick(timer);
        if (Ended() || !CoreOf(timer.form()).loaded() || timer.Enabled == False)
            return; // the tick stopped it, or ended the program
    }
    // A timer already firing at every interval, at its phase, runs on.
    if (wake.repeat && timer.armedRepeating)
        return;
    backend::startTimer(timer, static_cast<int>(wake.delay), wake.repeat);
    timer.armedRepeating = wake.repeat;
}

void WallClockChanged()
{
    if (Ended())
        return;
    ForgetLocalTime();
    for (Form* form : LoadedForms())
        for (Control* c : CoreOf(*form).controls())
            if (c->kind() == Control::Kind::Timer && static_cast<Timer*>(c)->AlignToWallClock)
                ArmTimer(*static_cast<Timer*>(c));
}

void Tick(Timer& timer)
{
    if (Ended() || !timer.OnTimer)
        return;
    Form& form = timer.form();
    const FormCore& core = CoreOf(form);
    // What the tick changes is painted in one go as soon as it returns,
    // rather than by an update posted for later.
    timer.ticking = true;
    const bool painted = core.loaded();
    if (painted)
        core.scene().beginTick();
    timer.OnTimer();
    timer.ticking = false;
    if (painted && core.loaded() && !Ended()) {
        core.scene().endTick();
        accessible::Ticked(form);
    }
}

void AboutToWait()
{
    ForEachLoadedForm([](Form& form) { CoreOf(form).scene().flush(); });
}

} // namespace platform::events

namespace platform {

Region PaintWindow(Form& form, const Surface& surface, const Region& area, bool tick)
{
    const FormCore& core = CoreOf(form);
    return core.hasScene() ? core.scene().paint(surface, area, tick) : Region();
}

} // namespace platform
