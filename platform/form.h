// Forms: top-level windows with their events, properties and controls,
// loaded at their first reference through a default instance.
#pragma once

#include "controls.h"
#include "picture.h"
#include "pixels.h"
#include "property.h"
#include "types.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace platform {

namespace backend { class Window; }
class DefaultInstanceBase;
class Scene;

// What a form designer stores for a form. Sizes and places are in twips.
struct FormDesign {
    std::string Caption;
    Integer BorderStyle = 2;          // 0 none, 2 sizable, 3 fixed dialog
    Long Left = 0, Top = 0;           // client area's top-left corner on the screen
    Long ClientWidth = 0, ClientHeight = 0;
    Integer StartUpPosition = 0;      // 0 manual (Left, Top), 3 where the system places windows
    bool ShowInTaskbar = true;
    bool MinButton = true, MaxButton = true;
    const char* Icon = "";            // embedded asset names
    const char* Picture = "";
    OLE_COLOR BackColor = SystemButtonFace;
    platform::Font Font{"MS Sans Serif", 8.25f, 400};
    Integer MousePointer = PointerDefault;
    // What a screen reader calls the window, when not its caption, and
    // what it is to one.
    const char* AccessibleName = "";
    platform::AccessibleRole AccessibleRole = platform::AccessibleRole::Default;
};

class Form : public PropertyOwner {
public:
    explicit Form(const FormDesign& design);
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    virtual ~Form();

    // Properties that may be written at run time.
    Property<Integer> ScaleMode;
    Property<Boolean> AutoRedraw;
    Property<Integer> WindowState;
    Property<Integer> MousePointer;
    Property<Picture> MouseIcon;
    Property<std::string> Caption;

    // Design-time properties.
    const FormDesign& design() const { return design_; }
    const Picture Icon;
    const Picture BackgroundPicture;
    const OLE_COLOR BackColor;
    const platform::Font Font;

    // Read-only properties.
    Handle hWnd() const;
    Handle hDC() const;               // device context on the persistent image, with AutoRedraw
    Single ScaleWidth() const;
    Single ScaleHeight() const;
    Boolean Visible() const;

    // Methods.
    void Show();                      // modeless; brings an already shown form forward
    void PopupMenu(Menu& menu);       // at the pointer; returns when the menu closes

    // Events.
    virtual void Form_Load() {}
    virtual void Form_Unload(Integer& Cancel) { (void)Cancel; }
    virtual void Form_MouseDown(Integer, Integer, Single, Single) {}
    virtual void Form_MouseMove(Integer, Integer, Single, Single) {}

    // For the platform.
    const std::vector<Control*>& controls() const { return controls_; }
    double pixelsPerUnit() const;     // 1 in pixels, 1/15 in twips
    int clientWidth() const;          // pixels
    int clientHeight() const;
    bool loaded() const { return window_ != nullptr; }
    backend::Window* window() const { return window_.get(); }
    Scene& scene() const { return *scene_; }
    const Pixmap& faceImage() const { return face_; }   // the persistent image; empty without AutoRedraw
    const platform::Font& fontOf(const Label& label) const;      // its own, or the form's
    // What the system calls have made of the window.
    bool topMost() const { return topMost_; }
    Handle shapeRegion() const { return shapeRegion_; }
    Handle pointerIcon() const { return pointerIcon_; }
    void setTopMost(bool topMost);
    void setShape(Handle region);     // the form owns the region from now on
    void load();                      // creates the window and runs Form_Load
    void destroyWindow();
    void addControl(Control& control);
    void controlChanged(Control& control);
    void propertyChanged(const void* which) override;
    DefaultInstanceBase* defaultSlot = nullptr;

protected:
    // Lists the controls from front to back, as the designer stores them.
    void List(std::initializer_list<Control*> frontToBack);

private:
    void releaseWindow();
    void autoSize(Label& label);
    void composeFace();

    FormDesign design_;
    std::vector<Control*> controls_;
    std::unique_ptr<backend::Window> window_;
    std::unique_ptr<Scene> scene_;
    Handle hWnd_ = 0;
    Integer appliedScaleMode_ = ScaleTwips;
    Pixmap face_;
    Handle faceDC_ = 0;
    Handle shapeRegion_ = 0;
    Handle pointerIcon_ = 0;
    bool topMost_ = false;
};

// The screen's measures, fixed by the run time.
struct ScreenObject {
    Integer TwipsPerPixelX = TwipsPerPixel;
    Integer TwipsPerPixelY = TwipsPerPixel;
};
inline constexpr ScreenObject Screen{};

// Unloads a form: runs its Unload event, and unless Cancel is set closes its
// window. Its default instance is loaded anew at the next reference.
void Unload(Form& form);

// Ends the program at once: no further events run.
void End();
bool Ended();

class DefaultInstanceBase {
public:
    virtual Form& form() = 0;         // loads the form at the first reference
    virtual Form* loadedForm() = 0;
    virtual void release() = 0;       // hands the form to deferred deletion

    // Every default instance of the program, for the run time's shut-down.
    static const std::vector<DefaultInstanceBase*>& all();

protected:
    DefaultInstanceBase();
    ~DefaultInstanceBase();
};

// The form known by its class's name: created and loaded at the first
// reference, without being shown.
template <typename F>
class DefaultInstance : public DefaultInstanceBase {
public:
    DefaultInstance() = default;
    ~DefaultInstance()
    {
        if (form_)
            AbandonAtExit(std::move(form_));
    }

    F& operator*() { return get(); }
    F* operator->() { return &get(); }
    operator F&() { return get(); }
    bool IsLoaded() const { return form_ != nullptr; }

    F& get()
    {
        if (!form_) {
            form_ = std::make_unique<F>();
            form_->defaultSlot = this;
            form_->load();
        }
        return *form_;
    }

    Form& form() override { return get(); }
    Form* loadedForm() override { return form_.get(); }
    void release() override;

private:
    std::unique_ptr<F> form_;
};

// For the platform: deletes a form once the event that unloaded it is over.
void DeferDelete(std::unique_ptr<Form> form);
// Deletes the forms unloaded so far; the event loop does it after each event.
void DeleteUnloaded();

// A form still loaded when the process exits behind the run time's back
// (the window system went away and took the program with it) is left to the
// end of the process: by then the window system, and tables the form's
// window would reach into, may already be gone.
void AbandonAtExit(std::unique_ptr<Form> form);

template <typename F>
void DefaultInstance<F>::release()
{
    if (form_) {
        form_->defaultSlot = nullptr;
        DeferDelete(std::move(form_));
    }
}

} // namespace platform
