// The controls a form can hold. A form lists its controls from front to
// back, in the order they are declared; each is drawn over the ones after
// it, and all of them over the form's background picture.
#pragma once

#include "picture.h"
#include "property.h"
#include "types.h"

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class Form;

using MouseEvent = std::function<void(Integer Button, Integer Shift, Single X, Single Y)>;
using ClickEvent = std::function<void()>;

class Control : public PropertyOwner {
public:
    enum class Kind { Line, Shape, Label, Image, Timer, Menu, CommandButton, PictureBox };

    Control(Form& form, Kind kind);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control() = default;

    Form& form() const { return form_; }
    Kind kind() const { return kind_; }

    // Called when the form's ScaleMode changes: positions are held in the
    // form's units, so they are multiplied by the ratio of the two units.
    virtual void rescale(double) {}

    void propertyChanged(const void* which) override;

private:
    Form& form_;
    Kind kind_;
};

// A straight line between two points, in the form's scale units.
class Line : public Control {
public:
    struct Design {
        OLE_COLOR BorderColor = SystemWindowText;
        Integer BorderWidth = 1;
        Integer BorderStyle = 1;            // 1 solid, 6 inside solid
        Single X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    };
    Line(Form& form, const Design& d);

    Property<Single> X1, Y1, X2, Y2;
    Property<Boolean> Visible;
    Property<OLE_COLOR> BorderColor;
    Property<Integer> BorderWidth;
    Integer BorderStyle;

    void rescale(double f) override;
};

// Members of a control array, indexed from 0 as lnMinute(0), lnMinute(1).
template <typename C, std::size_t N>
class ControlArray {
public:
    template <typename... Designs>
    ControlArray(Form& form, const Designs&... designs) : items_{C(form, designs)...} {}

    C& operator()(std::size_t index) { return items_.at(index); }
    C& operator[](std::size_t index) { return items_.at(index); }
    static constexpr std::size_t Count() { return N; }

private:
    std::array<C, N> items_;
};

// A filled or outlined geometric shape; only circles are drawn.
class Shape : public Control {
public:
    struct Design {
        Integer Shape = 0;                  // 0 rectangle, 3 circle
        Single Left = 0, Top = 0, Width = 0, Height = 0;
        OLE_COLOR FillColor = 0;
        Integer FillStyle = 1;              // 0 solid, 1 transparent
        OLE_COLOR BorderColor = SystemWindowText;
        Integer BorderWidth = 1;
    };
    Shape(Form& form, const Design& d);

    Integer ShapeKind;
    Property<Single> Left, Top, Width, Height;
    OLE_COLOR FillColor;
    Integer FillStyle;
    OLE_COLOR BorderColor;
    Integer BorderWidth;
    Property<Boolean> Visible;

    void rescale(double f) override;
};

class Label : public Control {
public:
    struct Design {
        std::string Caption;
        Single Left = 0, Top = 0, Width = 0, Height = 0;
        OLE_COLOR ForeColor = SystemWindowText;
        Integer BackStyle = 1;              // 0 transparent, 1 opaque
        bool AutoSize = false;
        bool WordWrap = false;
        platform::Font Font{};              // empty Name: the form's font
    };
    Label(Form& form, const Design& d);

    Property<std::string> Caption;
    Property<Single> Left, Top, Width, Height;
    OLE_COLOR ForeColor;
    Integer BackStyle;
    bool AutoSize;
    bool WordWrap;
    platform::Font Font;
    Property<Boolean> Visible;

    MouseEvent MouseDown;

    void rescale(double f) override;
};

class Image : public Control {
public:
    struct Design {
        Single Left = 0, Top = 0, Width = 0, Height = 0;
        const char* Picture = "";           // embedded asset name
    };
    Image(Form& form, const Design& d);

    Property<Single> Left, Top, Width, Height;
    platform::Picture Picture;
    Property<Boolean> Visible;

    void rescale(double f) override;
};

// Holds a picture for code to hand on, such as a new tray icon.
class PictureBox : public Control {
public:
    PictureBox(Form& form, const char* picture);

    platform::Picture Picture;
};

class CommandButton : public Control {
public:
    struct Design {
        std::string Caption;
        Single Left = 0, Top = 0, Width = 0, Height = 0;
        bool Default = false;               // Enter presses it
        bool Cancel = false;                // Escape presses it
        Integer TabIndex = 0;
    };
    CommandButton(Form& form, const Design& d);

    std::string Caption;
    Single Left, Top, Width, Height;
    bool Default, Cancel;
    Integer TabIndex;

    ClickEvent Click;

    void rescale(double f) override;
};

// Raises Timer every Interval milliseconds while Enabled, from the moment
// its form is loaded.
class Timer : public Control {
public:
    struct Design {
        Long Interval = 0;
        Boolean Enabled = True;
        // Tick just after the wall clock's second changes, re-armed against
        // the wall clock at every tick, instead of at a free-running phase.
        bool AlignToWallClock = false;
    };
    Timer(Form& form, const Design& d);

    Property<Long> Interval;
    Property<Boolean> Enabled;
    bool AlignToWallClock;

    ClickEvent OnTimer;   // the Timer event
};

// A menu item; items with children open a submenu. A caption of "-" makes a
// separator, and "&" marks the access key.
class Menu : public Control {
public:
    Menu(Form& form, std::string caption, Boolean checked = False);
    Menu(Menu& parent, std::string caption, Boolean checked = False);

    std::string Caption;
    Property<Boolean> Checked;
    Boolean Enabled = True;
    Boolean Visible = True;

    ClickEvent Click;

    Menu* parent() const { return parent_; }
    const std::vector<Menu*>& items() const { return items_; }

private:
    Menu* parent_ = nullptr;
    std::vector<Menu*> items_;
};

} // namespace platform
