#include "form.h"

#include "formcore.h"
#include "gdi.h"
#include "menus.h"
#include "probe.h"
#include "scene.h"
#include "timers.h"
#include "windowtable.h"
#include "seam/backend.h"
#include "seam/runtime.h"

#include <algorithm>

namespace platform {

namespace {

// The form window that has the keyboard, or 0.
Handle WindowWithTheKeyboard()
{
    for (Form* f : LoadedForms())
        if (CoreOf(*f).window()->hasKeyboard())
            return CoreOf(*f).hWnd();
    return 0;
}

double unitsPerPixel(Integer scaleMode)
{
    return scaleMode == ScalePixels ? 1.0 : TwipsPerPixel;
}

backend::WindowStyle styleOf(const Form& form)
{
    const FormCore& core = CoreOf(form);
    const FormDesign& d = core.design();
    backend::WindowStyle style;
    style.border = d.BorderStyle == 0   ? backend::WindowStyle::Border::None
                   : d.BorderStyle == 3 ? backend::WindowStyle::Border::FixedDialog
                                        : backend::WindowStyle::Border::Sizable;
    style.minButton = d.MinButton;
    style.maxButton = d.MaxButton;
    style.showInTaskbar = d.ShowInTaskbar;
    style.clientWidth = core.clientWidth();
    style.clientHeight = core.clientHeight();
    style.caption = form.Caption;
    style.icon = form.Icon.Handle;
    style.backColor = form.BackColor;
    // A window with neither a title bar nor a taskbar button belongs to the
    // desktop: the user has no way to take it to another workspace or to
    // find it on one, and it has no use for the keyboard until the user
    // turns to it.
    const bool ofTheDesktop = style.border == backend::WindowStyle::Border::None && !style.showInTaskbar;
    style.onEveryWorkspace = ofTheDesktop;
    style.activateWhenShown = !ofTheDesktop;
    return style;
}

void autoSize(const FormCore& core, Label& label)
{
    if (!label.AutoSize)
        return;
    const backend::TextSize size = backend::measureText(core.fontOf(label), label.Caption);
    const double k = core.pixelsPerUnit();
    label.Width.store(static_cast<Single>(size.width / k));
    label.Height.store(static_cast<Single>(size.height / k));
}

std::vector<std::unique_ptr<Form>>& unloaded()
{
    static std::vector<std::unique_ptr<Form>> forms;
    return forms;
}

// The window whose popup menu is open, its loop running, or 0.
Handle windowWithMenu = 0;

struct MenuOpen {
    explicit MenuOpen(Handle hWnd) { windowWithMenu = hWnd; }
    ~MenuOpen() { windowWithMenu = 0; }
    MenuOpen(const MenuOpen&) = delete;
    MenuOpen& operator=(const MenuOpen&) = delete;
};

} // namespace

Form::Form(const FormDesign& design)
    : ScaleMode(*this, ScaleTwips), AutoRedraw(*this, False), WindowState(*this, WindowNormal),
      MousePointer(*this, design.MousePointer), MouseIcon(*this, Picture{}), Caption(*this, design.Caption),
      Icon(LoadResPicture(design.Icon)), BackgroundPicture(LoadResPicture(design.Picture)), BackColor(design.BackColor),
      Font(design.Font), core_(std::make_unique<FormCore>(*this, design))
{
}

Form::~Form()
{
    // The controls, members of the form's own class, are gone already; each
    // timer stopped itself as it went.
    releaseWindow();
}

FormCore& CoreOf(const Form& form)
{
    return *form.core_;
}

void Form::addControl(Control& control)
{
    core_->controls_.push_back(&control);
}

void Form::List(std::initializer_list<Control*> frontToBack)
{
    core_->controls_.assign(frontToBack.begin(), frontToBack.end());
}

void Load(Form& form)
{
    form.load();
}

void Form::load()
{
    FormCore& core = *core_;
    if (core.window_)
        return;
    // Noted before the window is made: where a control of it takes the
    // focus, the window may take the keyboard as it loads.
    core.keyboardFrom = WindowWithTheKeyboard();
    core.hWnd_ = AddWindow(*this);
    core.window_ = backend::createWindow(*this, core.hWnd_, styleOf(*this));
    if (!core.window_) {
        // A form without a window is no form: the program cannot go on.
        RemoveWindow(core.hWnd_);
        core.hWnd_ = 0;
        Fail("cannot make a window");
        return;
    }
    for (Control* c : core.controls_) {
        if (c->kind() == Control::Kind::Label)
            autoSize(core, static_cast<Label&>(*c));
        else if (c->kind() == Control::Kind::Timer)
            ArmTimer(static_cast<Timer&>(*c));
    }
    const std::vector<CommandButton*> buttons = TabOrder(core);
    for (CommandButton* b : buttons)
        core.window_->addButton(*b, {b->Caption, b->Default, b->box(core.pixelsPerUnit()).aligned(), Font});
    // The button first in the tab order takes the focus when the form opens.
    if (!buttons.empty())
        core.window_->focusButton(*buttons.front());
    scene_ = std::make_unique<Scene>(core);
    core.scene_ = scene_.get();
    Form_Load();
}

void Form::releaseWindow()
{
    FormCore& core = *core_;
    if (!core.window_)
        return;
    WindowGoing(core.hWnd_); // its icons in the notification area go first
    core.toldValue.reset();
    // The keyboard goes back where it came from, as a screen reader's user
    // expects, rather than wherever the window manager sends it: before
    // this window hides, so that nothing else takes it meanwhile.
    if (core.window_->hasKeyboard())
        if (Form* back = FormOf(core.keyboardFrom); back && CoreOf(*back).window()->visible())
            CoreOf(*back).window()->activate();
    core.keyboardFrom = 0;
    if (core.faceDC_)
        gdi::ReleaseDC(core.faceDC_);
    core.faceDC_ = 0;
    if (core.shapeRegion_)
        gdi::DeleteRegion(core.shapeRegion_);
    core.shapeRegion_ = 0;
    core.window_->close();
    (void)core.window_.release(); // the window deletes itself once the event in progress is over
    core.scene_ = nullptr;
    scene_.reset();
    RemoveWindow(core.hWnd_);
    core.hWnd_ = 0;
}

Handle Form::hWnd() const
{
    return core_->hWnd();
}

Handle Form::hDC() const
{
    return core_->faceDC();
}

Single Form::ScaleWidth() const
{
    return static_cast<Single>(core_->clientWidth() * unitsPerPixel(ScaleMode));
}

Single Form::ScaleHeight() const
{
    return static_cast<Single>(core_->clientHeight() * unitsPerPixel(ScaleMode));
}

Boolean Form::Visible() const
{
    return core_->window() && core_->window()->visible() ? True : False;
}

void Form::Show()
{
    backend::Window* window = core_->window();
    if (!window)
        load();
    window = core_->window();
    if (Ended() || !window)
        return;
    if (window->visible()) {
        // Show on a form already shown brings it forward, and back from
        // the minimised state: a window without a taskbar button has no
        // other way back.
        core_->minimisedByProgram = false;
        window->bringForward();
        return;
    }
    // The design places the client area, not the window manager's frame
    // around it.
    if (const Handle from = WindowWithTheKeyboard(); from && from != core_->hWnd())
        core_->keyboardFrom = from;
    const FormDesign& d = core_->design();
    backend::Placement placement;
    if (d.StartUpPosition == 0)
        placement = {false, d.Left / TwipsPerPixel, d.Top / TwipsPerPixel};
    window->show(placement);
}

void Form::PopupMenu(Menu& menu)
{
    backend::Window* window = core_->window();
    if (!window || Ended())
        return;
    // A tray host that shows the menu itself takes it instead of the popup,
    // and a test may choose for the user.
    std::optional<Menu*> chosen;
    if (HostedPopup* hosted = HostedPopup::current()) {
        chosen = hosted->take(menu);
    } else if (windowWithMenu) {
        // One menu at a time: a menu asked for while one is open (its loop
        // runs this) brings that one forward rather than opening another
        // inside it, however it was asked for.
        const Form* owner = FormOf(windowWithMenu);
        if (backend::Window* open = owner ? CoreOf(*owner).window() : nullptr)
            open->bringMenuForward();
        return;
    } else {
        const MenuOpen open(hWnd());
        if (probe)
            chosen = probe->choose(menu);
        if (!chosen)
            chosen = window->popupMenu(EntryOf(menu), KeyboardPopup::place());
    }
    // The chosen item's Click runs before PopupMenu returns; a dismissed
    // menu runs nothing.
    if (Menu* item = *chosen; item && !Ended() && item->Click)
        item->Click();
}

// The background colour with the picture over it at its own size; the
// picture's transparent pixels leave the background colour.
void Form::composeFace()
{
    FormCore& core = *core_;
    if (core.faceDC_)
        gdi::ReleaseDC(core.faceDC_);
    core.faceDC_ = 0;
    core.face_ = Pixmap();
    if (AutoRedraw != False) {
        const std::uint32_t back = std::uint32_t(RedOf(BackColor)) << 16 | GreenOf(BackColor) << 8 | BlueOf(BackColor);
        core.face_ = Pixmap(core.clientWidth(), core.clientHeight(), Opaque(back));
        const std::vector<ConstPixelView> picture = PictureImages(BackgroundPicture.Handle);
        if (!picture.empty())
            DrawImage(core.face_.view(), picture.front(), 0, 0, 1, core.face_.view().rect());
        core.faceDC_ = gdi::NewDC(core.face_);
    }
    if (scene_)
        scene_->changedAll();
}

void Form::propertyChanged(const void* which)
{
    FormCore& core = *core_;
    if (which == &ScaleMode) {
        // Controls keep their places on the window; only the unit changes.
        const double factor = unitsPerPixel(ScaleMode) / unitsPerPixel(core.scaleMode_);
        core.scaleMode_ = ScaleMode;
        for (Control* c : core.controls_)
            c->rescale(factor);
    }
    backend::Window* window = core.window();
    if (!window)
        return;
    if (which == &AutoRedraw) {
        composeFace();
    } else if (which == &WindowState) {
        core.minimisedByProgram = WindowState == WindowMinimized;
        window->setWindowState(WindowState);
    } else if (which == &MousePointer || which == &MouseIcon) {
        const Picture& icon = MouseIcon;
        core.pointerIcon_ = MousePointer == PointerCustom && icon.Type == PictureType::Icon ? icon.Handle : 0;
        window->setPointer(core.pointerIcon_);
    } else if (which == &Caption) {
        window->setCaption(Caption);
    }
}

void Form::controlChanged(Control& control)
{
    if (!core_->window())
        return;
    switch (control.kind()) {
    case Control::Kind::Timer:
        ArmTimer(static_cast<Timer&>(control));
        return;
    case Control::Kind::Menu:
        MenuCheckChanged(); // its only property that tells: Checked
        return;
    case Control::Kind::CommandButton:
    case Control::Kind::PictureBox:
        return;
    case Control::Kind::Label:
        autoSize(*core_, static_cast<Label&>(control));
        break;
    default:
        break;
    }
    scene_->changed(control);
}

void Unload(Form& form)
{
    if (Ended() || !CoreOf(form).loaded())
        return;
    Integer cancel = 0;
    form.Form_Unload(cancel);
    if (Ended() || cancel != 0)
        return;
    // The timers stop before the window goes.
    for (Control* c : CoreOf(form).controls())
        if (c->kind() == Control::Kind::Timer)
            backend::stopTimer(static_cast<Timer&>(*c));
    form.releaseWindow();
    if (DefaultInstanceBase* slot = CoreOf(form).defaultSlot)
        slot->release();
}

namespace {
std::vector<DefaultInstanceBase*>& instances()
{
    static std::vector<DefaultInstanceBase*> list;
    return list;
}
} // namespace

DefaultInstanceBase::DefaultInstanceBase()
{
    instances().push_back(this);
}
DefaultInstanceBase::~DefaultInstanceBase()
{
    std::erase(instances(), this);
}
const std::vector<DefaultInstanceBase*>& DefaultInstances()
{
    return instances();
}

void DefaultInstanceBase::adopt(Form& form)
{
    CoreOf(form).defaultSlot = this;
    Load(form);
}

void DefaultInstanceBase::letGo(std::unique_ptr<Form> form)
{
    CoreOf(*form).defaultSlot = nullptr;
    unloaded().push_back(std::move(form));
    if (unloaded().size() == 1)
        backend::post(DeleteUnloadedForms);
}

void DeleteUnloadedForms()
{
    // A form's destructor may unload another: the list is taken first.
    std::vector<std::unique_ptr<Form>> gone;
    gone.swap(unloaded());
}

void DefaultInstanceBase::abandon(std::unique_ptr<Form> form)
{
    static auto* abandoned = new std::vector<std::unique_ptr<Form>>; // never destroyed, on purpose
    abandoned->push_back(std::move(form));
}

} // namespace platform
