// Forms: top-level windows with their events, properties and controls,
// loaded at their first reference through a default instance. This is what
// a form's author writes against; what the run time keeps of each form is
// its own (formcore.h).
#pragma once

#include "controls.h"
#include "ending.h"
#include "formdesign.h"
#include "picture.h"
#include "property.h"
#include "types.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace platform {

class DefaultInstanceBase;
class FormCore;
class Scene;

class Form : public PropertyOwner, public ControlOwner {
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
    const Picture Icon;
    const Picture BackgroundPicture;
    const OLE_COLOR BackColor;
    const platform::Font Font;

    // Read-only properties.
    Handle hWnd() const;
    Handle hDC() const; // device context on the persistent image, with AutoRedraw
    Single ScaleWidth() const;
    Single ScaleHeight() const;
    Boolean Visible() const;

    // Methods.
    void Show(); // modeless; brings an already shown form forward
    void PopupMenu(Menu& menu); // at the pointer; returns when the menu closes

    // Events.
    virtual void Form_Load() {}
    virtual void Form_Unload(Integer& Cancel) { (void)Cancel; }
    virtual void Form_MouseDown(Integer, Integer, Single, Single) {}
    virtual void Form_MouseMove(Integer, Integer, Single, Single) {}

protected:
    // Lists the controls from front to back, as the designer stores them.
    void List(std::initializer_list<Control*> frontToBack);

private:
    friend void Load(Form& form);
    friend void Unload(Form& form);
    // A control tells its form that it is there, and when it changed.
    Form& form() override { return *this; }
    void addControl(Control& control) override;
    void controlChanged(Control& control) override;
    void propertyChanged(const void* which) override;
    void load();
    void releaseWindow();
    void composeFace();

    // The run time's part of the form (formcore.h), and the scene that
    // paints its window while it has one.
    friend FormCore& CoreOf(const Form& form);
    std::unique_ptr<FormCore> core_;
    std::unique_ptr<Scene> scene_;
};

// The screen's measures, fixed by the run time.
struct ScreenObject {
    Integer TwipsPerPixelX = TwipsPerPixel;
    Integer TwipsPerPixelY = TwipsPerPixel;
};
inline constexpr ScreenObject Screen{};

// Loads a form without showing it: makes its window and runs its Load
// event. A form already loaded stays as it is.
void Load(Form& form);

// Unloads a form: runs its Unload event, and unless Cancel is set closes its
// window. Its default instance is loaded anew at the next reference.
void Unload(Form& form);

class DefaultInstanceBase {
public:
    virtual Form& form() = 0; // loads the form at the first reference
    virtual Form* loadedForm() = 0;
    virtual void release() = 0; // hands the form to deferred deletion

protected:
    DefaultInstanceBase();
    ~DefaultInstanceBase();

    // The form made for this instance, loaded.
    void adopt(Form& form);
    // Deleted once the event that unloaded it is over.
    void letGo(std::unique_ptr<Form> form);
    // A form still loaded when the process exits behind the run time's back
    // (the window system went away and took the program with it) is left
    // to the end of the process: by then the window system, and tables the
    // form's window would reach into, may already be gone.
    static void abandon(std::unique_ptr<Form> form);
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
            abandon(std::move(form_));
    }

    F& operator*() { return get(); }
    F* operator->() { return &get(); }
    operator F&() { return get(); }
    bool IsLoaded() const { return form_ != nullptr; }

    F& get()
    {
        if (!form_) {
            form_ = std::make_unique<F>();
            adopt(*form_);
        }
        return *form_;
    }

    Form& form() override { return get(); }
    Form* loadedForm() override { return form_.get(); }
    void release() override
    {
        if (form_)
            letGo(std::move(form_));
    }

private:
    std::unique_ptr<F> form_;
};

} // namespace platform
