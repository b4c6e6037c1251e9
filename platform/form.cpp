#include "form.h"

#include "accessible.h"
#include "backend.h"
#include "events.h"
#include "gdi.h"
#include "handles.h"
#include "menus.h"
#include "scene.h"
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
std::optional<std::string> failure;   // why the run time could not go on
testing::MenuChooser chooser;

double unitsPerPixel(Integer scaleMode)
{
    return scaleMode == ScalePixels ? 1.0 : TwipsPerPixel;
}

backend::WindowStyle styleOf(const Form& form)
{
    const FormDesign& d = form.design();
    backend::WindowStyle style;
    style.border = d.BorderStyle == 0   ? backend::WindowStyle::Border::None
                   : d.BorderStyle == 3 ? backend::WindowStyle::Border::FixedDialog
                                        : backend::WindowStyle::Border::Sizable;
    style.minButton = d.MinButton;
    style.maxButton = d.MaxButton;
    style.showInTaskbar = d.ShowInTaskbar;
    style.clientWidth = form.clientWidth();
    style.clientHeight = form.clientHeight();
    style.caption = form.Caption;
    style.icon = form.Icon.Handle;
    // A window with neither a title bar nor a taskbar button belongs to the
    // desktop: the user has no way to take it to another workspace or to
    // find it on one, and it has no use for the keyboard until the user
    // turns to it.
    const bool ofTheDesktop = style.border == backend::WindowStyle::Border::None && !style.showInTaskbar;
    style.onEveryWorkspace = ofTheDesktop;
    style.activateWhenShown = !ofTheDesktop;
    return style;
}

std::vector<std::unique_ptr<Form>>& unloaded()
{
    static std::vector<std::unique_ptr<Form>> forms;
    return forms;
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
    // The controls, members of the form's own class, are gone already; each
    // timer stopped itself as it went.
    releaseWindow();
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
    if (window_)
        return;
    hWnd_ = windows().add(this);
    window_ = backend::createWindow(*this, hWnd_, styleOf(*this));
    if (!window_) {
        // A form without a window is no form: the program cannot go on.
        windows().remove(hWnd_);
        hWnd_ = 0;
        events::Fail("cannot make a window");
        return;
    }
    for (Control* c : controls_) {
        if (c->kind() == Control::Kind::Label)
            autoSize(static_cast<Label&>(*c));
        else if (c->kind() == Control::Kind::Timer)
            events::TimerChanged(static_cast<Timer&>(*c));
    }
    const std::vector<CommandButton*> buttons = TabOrder(*this);
    for (CommandButton* b : buttons)
        window_->addButton(*b, b->box(pixelsPerUnit()).aligned(), Font);
    // The button first in the tab order takes the focus when the form opens.
    if (!buttons.empty())
        window_->focusButton(*buttons.front());
    scene_ = std::make_unique<Scene>(*this);
    Form_Load();
}

void Form::destroyWindow()
{
    if (!window_)
        return;
    for (Control* c : controls_)
        if (c->kind() == Control::Kind::Timer)
            backend::stopTimer(static_cast<Timer&>(*c));
    releaseWindow();
}

void Form::releaseWindow()
{
    if (!window_)
        return;
    backend::removeIconsOf(hWnd_);
    accessible::Forget(*this);
    if (faceDC_)
        gdi::ReleaseDC(faceDC_);
    faceDC_ = 0;
    if (shapeRegion_)
        gdi::DeleteRegion(shapeRegion_);
    shapeRegion_ = 0;
    window_->close();
    (void)window_.release();   // the window deletes itself once the event in progress is over
    scene_.reset();
    windows().remove(hWnd_);
    hWnd_ = 0;
}

Handle Form::hWnd() const
{
    return hWnd_;
}

Handle Form::hDC() const
{
    return faceDC_;
}

double Form::pixelsPerUnit() const
{
    return 1.0 / unitsPerPixel(ScaleMode);
}

int Form::clientWidth() const
{
    return design_.ClientWidth / TwipsPerPixel;
}

int Form::clientHeight() const
{
    return design_.ClientHeight / TwipsPerPixel;
}

Single Form::ScaleWidth() const
{
    return static_cast<Single>(clientWidth() * unitsPerPixel(ScaleMode));
}

Single Form::ScaleHeight() const
{
    return static_cast<Single>(clientHeight() * unitsPerPixel(ScaleMode));
}

Boolean Form::Visible() const
{
    return window_ && window_->visible() ? True : False;
}

const Font& Form::fontOf(const Label& label) const
{
    return label.Font.Name.empty() ? Font : label.Font;
}

void Form::Show()
{
    if (!window_)
        load();
    if (ended || !window_)
        return;
    if (window_->visible()) {
        // Show on a form already shown brings it forward, and back from
        // the minimised state: a window without a taskbar button has no
        // other way back.
        window_->bringForward();
        return;
    }
    // The design places the client area, not the window manager's frame
    // around it.
    backend::Placement placement;
    if (design_.StartUpPosition == 0)
        placement = {false, design_.Left / TwipsPerPixel, design_.Top / TwipsPerPixel};
    window_->show(placement);
}

void Form::PopupMenu(Menu& menu)
{
    if (!window_ || ended)
        return;
    // A tray host that shows the menu itself takes it instead of the popup.
    HostedPopup* hosted = HostedPopup::current();
    Menu* chosen = hosted    ? hosted->take(menu)
                   : chooser ? chooser(menu)
                             : window_->popupMenu(MenuEntries(menu), KeyboardPopup::place());
    // The chosen item's Click runs before PopupMenu returns; a dismissed
    // menu runs nothing.
    if (chosen)
        events::Click(*chosen);
}

void Form::setTopMost(bool topMost)
{
    topMost_ = topMost;
    if (window_)
        window_->setTopMost(topMost);
}

void Form::setShape(Handle region)
{
    if (shapeRegion_ && shapeRegion_ != region)
        gdi::DeleteRegion(shapeRegion_);
    const Region* shape = gdi::FindRegion(region);
    shapeRegion_ = shape ? region : 0;
    if (window_)
        window_->setShape(shape);
}

void Form::autoSize(Label& label)
{
    if (!label.AutoSize)
        return;
    const backend::TextSize size = backend::measureText(fontOf(label), label.Caption);
    const double k = pixelsPerUnit();
    label.Width.store(static_cast<Single>(size.width / k));
    label.Height.store(static_cast<Single>(size.height / k));
}

// The background colour with the picture over it at its own size; the
// picture's transparent pixels leave the background colour.
void Form::composeFace()
{
    if (faceDC_)
        gdi::ReleaseDC(faceDC_);
    faceDC_ = 0;
    face_ = Pixmap();
    if (AutoRedraw != False) {
        const std::uint32_t back = std::uint32_t(RedOf(BackColor)) << 16 | GreenOf(BackColor) << 8 | BlueOf(BackColor);
        face_ = Pixmap(clientWidth(), clientHeight(), Opaque(back));
        const std::vector<ConstPixelView> picture = PictureImages(BackgroundPicture.Handle);
        if (!picture.empty())
            DrawImage(face_.view(), picture.front(), 0, 0, 1, face_.view().rect());
        faceDC_ = gdi::NewDC(face_);
    }
    if (scene_)
        scene_->changedAll();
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
    if (!window_)
        return;
    if (which == &AutoRedraw) {
        composeFace();
    } else if (which == &WindowState) {
        window_->setWindowState(WindowState);
    } else if (which == &MousePointer || which == &MouseIcon) {
        const Picture& icon = MouseIcon;
        pointerIcon_ = MousePointer == PointerCustom && icon.Type == PictureType::Icon ? icon.Handle : 0;
        window_->setPointer(pointerIcon_);
    } else if (which == &Caption) {
        window_->setCaption(Caption);
    }
}

void Form::controlChanged(Control& control)
{
    if (!window_)
        return;
    switch (control.kind()) {
    case Control::Kind::Timer:
        events::TimerChanged(static_cast<Timer&>(control));
        return;
    case Control::Kind::Menu:
        MenuCheckChanged();   // its only property that tells: Checked
        return;
    case Control::Kind::CommandButton:
    case Control::Kind::PictureBox:
        return;
    case Control::Kind::Label:
        autoSize(static_cast<Label&>(control));
        break;
    default:
        break;
    }
    scene_->changed(control);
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
    backend::quit();
}

bool Ended()
{
    return ended;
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
    unloaded().push_back(std::move(form));
    if (unloaded().size() == 1)
        backend::post(DeleteUnloaded);
}

void DeleteUnloaded()
{
    // A form's destructor may unload another: the list is taken first.
    std::vector<std::unique_ptr<Form>> gone;
    gone.swap(unloaded());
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

void ForEachLoadedForm(void (*each)(Form& form))
{
    windows().forEach([each](Handle, Form* form) { each(*form); });
}

std::vector<Form*> LoadedForms()
{
    std::vector<Form*> out;
    windows().forEach([&out](Handle, Form* form) { out.push_back(form); });
    return out;
}

void Fail(const std::string& why)
{
    if (!failure && !ended)
        failure = why;
    End();
}

const std::optional<std::string>& Failure()
{
    return failure;
}

} // namespace events

namespace testing {

void ResetEnded()
{
    ended = false;
    failure.reset();
}
void SetMenuChooser(MenuChooser c) { chooser = std::move(c); }

HandleTables Handles()
{
    return {windows().size(), gdi::LiveDCs(), gdi::LiveRegions(), LivePictures(), backend::trayIcons()};
}

} // namespace testing

} // namespace platform
