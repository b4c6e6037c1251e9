// The run time's part of a form: what it keeps of a form beside what the
// form's author sees (form.h), for the scene that paints its window, the
// events a backend hands it and the system calls. The form's own file
// loads it, changes it and lets it go; the rest of the run time finds it
// from any form with CoreOf. Neither the application nor a backend
// includes this.
#pragma once

#include "controls.h"
#include "formdesign.h"
#include "picture.h"
#include "pixels.h"
#include "types.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

namespace backend {
class Window;
}
class DefaultInstanceBase;
class Form;
class Scene;

class FormCore {
public:
    FormCore(Form& form, const FormDesign& design);
    ~FormCore();
    FormCore(const FormCore&) = delete;
    FormCore& operator=(const FormCore&) = delete;

    Form& form() const { return form_; }
    const FormDesign& design() const { return design_; }
    // The background, as the design has it.
    const OLE_COLOR BackColor;
    const Picture BackgroundPicture;

    // The controls from front to back, as the designer stores them.
    const std::vector<Control*>& controls() const { return controls_; }
    double pixelsPerUnit() const; // 1 in pixels, 1/15 in twips
    int clientWidth() const; // pixels
    int clientHeight() const;
    const Font& fontOf(const Label& label) const; // its own, or the form's

    // The window, while the form is loaded, and what it shows.
    bool loaded() const { return window_ != nullptr; }
    Handle hWnd() const { return hWnd_; }
    backend::Window* window() const { return window_.get(); }
    Scene& scene() const { return *scene_; }
    const Pixmap& faceImage() const { return face_; } // the persistent image; empty without AutoRedraw
    Handle faceDC() const { return faceDC_; }

    // What the system calls have made of the window.
    bool topMost() const { return topMost_; }
    Handle shapeRegion() const { return shapeRegion_; }
    Handle pointerIcon() const { return pointerIcon_; }
    void setTopMost(bool topMost);
    void setShape(Handle region); // the form owns the region from now on

    // The default instance that made the form, while it holds it.
    DefaultInstanceBase* defaultSlot = nullptr;
    // The value a screen reader was last given for the window, since it
    // was loaded (accessible.h).
    std::optional<std::string> toldValue;
    // The form whose window had the keyboard when this one was loaded or
    // last shown: it gets it back when this window goes with the keyboard.
    Handle keyboardFrom = 0;
    // Minimised by the program (WindowState), and not brought back since:
    // a minimise the window reports meanwhile is not something else's.
    bool minimisedByProgram = false;
    // The scene paints the window once the form has finished loading.
    bool hasScene() const { return scene_ != nullptr; }

private:
    friend class Form;

    Form& form_;
    FormDesign design_;
    std::vector<Control*> controls_;
    std::unique_ptr<backend::Window> window_;
    Scene* scene_ = nullptr; // the form's own, while it has a window
    Handle hWnd_ = 0;
    Integer scaleMode_ = ScaleTwips; // the unit the controls are placed in
    Pixmap face_;
    Handle faceDC_ = 0;
    Handle shapeRegion_ = 0;
    Handle pointerIcon_ = 0;
    bool topMost_ = false;
};

// The next three reach into Form and its default instances, and are
// defined with them (form.cpp).

// The run time's part of any form.
FormCore& CoreOf(const Form& form);

// Every default instance of the program, for the run time's shut-down.
const std::vector<DefaultInstanceBase*>& DefaultInstances();
// Deletes the forms unloaded so far, as the event loop does after each
// event.
void DeleteUnloadedForms();

// The form's push buttons in their tab order; the first takes the focus.
std::vector<CommandButton*> TabOrder(const FormCore& form);

} // namespace platform
