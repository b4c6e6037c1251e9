#include "form.h"

#include "backend.h"
#include "events.h"
#include "handles.h"
#include "winapi.h"
#include "testing.h"

#include <algorithm>

namespace platform {

namespace {

HandleTable<Form*>& windows()
{
    static HandleTable<Form*> table(0x00010010);
    return table;
}

bool ended = false;

double unitsPerPixel(Integer scaleMode)
{
    return scaleMode == ScalePixels ? 1.0 : TwipsPerPixel;
}

} // namespace

Form::Form(const FormDesign& design)
    : ScaleMode(*this, ScaleTwips), AutoRedraw(*this, False), WindowState(*this, WindowNormal),
      MousePointer(*this, design.MousePointer), MouseIcon(*this, Picture{}), Caption(*this, design.Caption),
      Icon(LoadResPicture(design.Icon)), BackgroundPicture(LoadResPicture(design.Picture)),
      BackColor(design.BackColor), Font(design.Font), design_(design)
{
}

Form::~Form()
{
    destroyWindow();
}

void Form::addControl(Control& control)
{
    controls_.push_back(&control);
}

void Form::List(std::initializer_list<Control*> frontToBack)
{
    controls_.assign(frontToBack.begin(), frontToBack.end());
}

void Form::load()
{
    if (peer_)
        return;
    hWnd_ = windows().add(this);
    peer_ = backend::createFormPeer(*this, hWnd_);
    Form_Load();
}

void Form::destroyWindow()
{
    if (!peer_)
        return;
    backend::removeIconsOf(hWnd_);
    peer_->close();
    (void)peer_.release();   // the peer deletes itself
    windows().remove(hWnd_);
    hWnd_ = 0;
}

HWND Form::hWnd() const
{
    return hWnd_;
}

HDC Form::hDC() const
{
    return peer_ ? peer_->hDC() : 0;
}

double Form::pixelsPerUnit() const
{
    return 1.0 / unitsPerPixel(ScaleMode);
}

Single Form::ScaleWidth() const
{
    return static_cast<Single>(design_.ClientWidth / TwipsPerPixel * unitsPerPixel(ScaleMode));
}

Single Form::ScaleHeight() const
{
    return static_cast<Single>(design_.ClientHeight / TwipsPerPixel * unitsPerPixel(ScaleMode));
}

Boolean Form::Visible() const
{
    return peer_ && peer_->isVisible() ? True : False;
}

void Form::Show()
{
    if (!peer_)
        load();
    peer_->show();
}

void Form::PopupMenu(Menu& menu)
{
    if (peer_)
        peer_->popupMenu(menu);
}

void Form::propertyChanged(const void* which)
{
    if (which == &ScaleMode) {
        // Controls keep their places on the window; only the unit changes.
        const double factor = unitsPerPixel(ScaleMode) / unitsPerPixel(appliedScaleMode_);
        appliedScaleMode_ = ScaleMode;
        for (Control* c : controls_)
            c->rescale(factor);
    }
    if (!peer_)
        return;
    if (which == &AutoRedraw)
        peer_->setAutoRedraw(AutoRedraw != False);
    else if (which == &WindowState)
        peer_->setWindowState(WindowState);
    else if (which == &MousePointer || which == &MouseIcon)
        peer_->setPointer(MousePointer, MouseIcon);
    else if (which == &Caption)
        peer_->setCaption(Caption);
}

void Form::controlChanged(Control& control, const void*)
{
    if (peer_)
        peer_->controlChanged(control);
}

void Unload(Form& form)
{
    if (ended || !form.loaded())
        return;
    Integer cancel = 0;
    form.Form_Unload(cancel);
    if (ended || cancel != 0)
        return;
    form.destroyWindow();
    if (form.defaultSlot)
        form.defaultSlot->release();
}

void End()
{
    if (ended)
        return;
    ended = true;
    backend::end();
}

bool Ended()
{
    return ended;
}

namespace testing {
void ResetEnded() { ended = false; }

HandleTables Handles()
{
    return {windows().size(), backend::liveDCs(), backend::liveRegions(), backend::livePictures(), TrayIcons()};
}
}

namespace {
std::vector<DefaultInstanceBase*>& instances()
{
    static std::vector<DefaultInstanceBase*> list;
    return list;
}
}

DefaultInstanceBase::DefaultInstanceBase() { instances().push_back(this); }
DefaultInstanceBase::~DefaultInstanceBase() { std::erase(instances(), this); }
const std::vector<DefaultInstanceBase*>& DefaultInstanceBase::all() { return instances(); }

void DeferDelete(std::unique_ptr<Form> form)
{
    backend::deferDelete(std::move(form));
}

void AbandonAtExit(std::unique_ptr<Form> form)
{
    static auto* abandoned = new std::vector<std::unique_ptr<Form>>;   // never destroyed, on purpose
    abandoned->push_back(std::move(form));
}

namespace events {

Form* FormOf(Handle hWnd)
{
    Form** f = windows().find(hWnd);
    return f ? *f : nullptr;
}

namespace {

Label* labelAt(Form& form, Single x, Single y)
{
    for (Control* c : form.controls()) {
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
    return static_cast<Single>(pixels / form.pixelsPerUnit());
}

} // namespace

void MouseDown(Form& form, Integer button, Integer shift, int x, int y)
{
    if (ended)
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

void MouseMove(Form& form, Integer button, Integer shift, int x, int y)
{
    WPARAM keys = 0;
    if (button & LeftButton) keys |= MK_LBUTTON;
    if (button & RightButton) keys |= MK_RBUTTON;
    if (button & MiddleButton) keys |= MK_MBUTTON;
    if (shift & 1) keys |= MK_SHIFT;
    if (shift & 2) keys |= MK_CONTROL;
    const auto lParam = static_cast<LPARAM>((static_cast<std::uint32_t>(y) & 0xFFFF) << 16 |
                                            (static_cast<std::uint32_t>(x) & 0xFFFF));
    WindowProc(form.hWnd(), WM_MOUSEMOVE, keys, lParam);
}

LRESULT WindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Form* form = FormOf(hWnd);
    if (ended || !form)
        return 0;
    if (msg == WM_MOUSEMOVE) {
        Integer button = 0, shift = 0;
        if (wParam & MK_LBUTTON) button |= LeftButton;
        if (wParam & MK_RBUTTON) button |= RightButton;
        if (wParam & MK_MBUTTON) button |= MiddleButton;
        if (wParam & MK_SHIFT) shift |= 1;
        if (wParam & MK_CONTROL) shift |= 2;
        const auto x = static_cast<std::int16_t>(lParam & 0xFFFF);
        const auto y = static_cast<std::int16_t>(lParam >> 16 & 0xFFFF);
        form->Form_MouseMove(button, shift, toUnits(*form, x), toUnits(*form, y));
    } else if (msg == WM_NCLBUTTONDOWN && wParam == HTCAPTION) {
        if (form->peer())
            form->peer()->moveWithMouse();
    }
    return 0;
}

void Timer(platform::Timer& timer)
{
    if (!ended && timer.OnTimer)
        timer.OnTimer();
}

void Click(Menu& item)
{
    if (!ended && item.Click)
        item.Click();
}

void Click(CommandButton& button)
{
    if (!ended && button.Click)
        button.Click();
}

void Close(Form& form)
{
    Unload(form);
}

} // namespace events

} // namespace platform
