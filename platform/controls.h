// The controls a form can hold. A form lists its controls from front to
// back, in the order they are declared; each is drawn over the ones after
// it, and all of them over the form's background picture.
#pragma once

#include "picture.h"
#include "property.h"
#include "region.h"
#include "types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class Control;
class Form;
class Line;
class Shape;
class Label;
class Image;
class CommandButton;

using MouseEvent = std::function<void(Integer Button, Integer Shift, Single X, Single Y)>;
using ClickEvent = std::function<void()>;

// The form that holds controls, as they call up to it: told of each control
// as it is made, and of each change to one. Declared here, where the calls
// start; Form (form.h) is the one owner.
class ControlOwner {
public:
    virtual Form& form() = 0; // the owner itself
    virtual void addControl(Control& control) = 0;
    virtual void controlChanged(Control& control) = 0;

protected:
    ~ControlOwner() = default;
};

// What is done with each kind of control that shows on the form.
class ControlVisitor {
public:
    virtual void visit(const Line&) {}
    virtual void visit(const Shape&) {}
    virtual void visit(const Label&) {}
    virtual void visit(const Image&) {}
    virtual void visit(const CommandButton&) {}

protected:
    ~ControlVisitor() = default;
};

class Control : public PropertyOwner {
public:
    enum class Kind { Line, Shape, Label, Image, Timer, Menu, CommandButton, PictureBox };

    Control(ControlOwner& owner, Kind kind);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control() = default;

    Form& form() const { return owner_.form(); }
    Kind kind() const { return kind_; }

    // Called when the form's ScaleMode changes: positions are held in the
    // form's units, so they are multiplied by the ratio of the two units.
    virtual void rescale(double) {}
    // What it covers on the window, in pixels, at pixelsPerUnit pixels to
    // one of the form's units; empty for what the form does not draw.
    virtual RectF bounds(double) const { return {}; }
    virtual void accept(ControlVisitor&) const {}

    void propertyChanged(const void* which) override;

protected:
    ControlOwner& owner() const { return owner_; }

private:
    ControlOwner& owner_;
    Kind kind_;
};

// A control placed by its box, in the form's scale units.
class BoxControl : public Control {
public:
    Property<Single> Left, Top, Width, Height;

    RectF box(double pixelsPerUnit) const;
    void rescale(double f) override;

protected:
    BoxControl(ControlOwner& form, Kind kind, Single left, Single top, Single width, Single height);
};

// A straight line between two points, in the form's scale units.
class Line : public Control {
public:
    struct Design {
        OLE_COLOR BorderColor = SystemWindowText;
        Integer BorderWidth = 1;
        Integer BorderStyle = 1; // 1 solid, 6 inside solid
        Single X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    };
    Line(ControlOwner& form, const Design& d);

    Property<Single> X1, Y1, X2, Y2;
    Property<Boolean> Visible;
    Property<OLE_COLOR> BorderColor;
    Property<Integer> BorderWidth;
    Integer BorderStyle;

    void rescale(double f) override;
    RectF bounds(double k) const override;
    void accept(ControlVisitor& v) const override { v.visit(*this); }
};

// Members of a control array, indexed from 0 as lnMinute(0), lnMinute(1).
template <typename C, std::size_t N>
class ControlArray {
public:
    template <typename... Designs>
    ControlArray(ControlOwner& form, const Designs&... designs) : items_{C(form, designs)...}
    {
    }

    C& operator()(std::size_t index) { return items_.at(index); }

private:
    std::array<C, N> items_;
};

// A filled or outlined geometric shape: a rectangle or a circle.
class Shape : public BoxControl {
public:
    struct Design {
        Integer Shape = 0; // 0 rectangle, 3 circle
        Single Left = 0, Top = 0, Width = 0, Height = 0;
        OLE_COLOR FillColor = 0;
        Integer FillStyle = 1; // 0 solid, 1 transparent
        OLE_COLOR BorderColor = SystemWindowText;
        Integer BorderWidth = 1;
    };
    Shape(ControlOwner& form, const Design& d);

    Integer ShapeKind;
    OLE_COLOR FillColor;
    Integer FillStyle;
    OLE_COLOR BorderColor;
    Integer BorderWidth;
    Property<Boolean> Visible;

    RectF bounds(double k) const override;
    void accept(ControlVisitor& v) const override { v.visit(*this); }
};

class Label : public BoxControl {
public:
    struct Design {
        std::string Caption;
        Single Left = 0, Top = 0, Width = 0, Height = 0;
        OLE_COLOR ForeColor = SystemWindowText;
        Integer BackStyle = 1; // 0 transparent, 1 opaque
        bool AutoSize = false;
        bool WordWrap = false;
        platform::Font Font{}; // empty Name: the form's font
    };
    Label(ControlOwner& form, const Design& d);

    Property<std::string> Caption;
    OLE_COLOR ForeColor;
    Integer BackStyle;
    bool AutoSize;
    bool WordWrap;
    platform::Font Font;
    Property<Boolean> Visible;

    MouseEvent MouseDown;

    RectF bounds(double k) const override;
    void accept(ControlVisitor& v) const override { v.visit(*this); }
};

class Image : public BoxControl {
public:
    struct Design {
        Single Left = 0, Top = 0, Width = 0, Height = 0;
        const char* Picture = ""; // embedded asset name
        const char* AccessibleName = ""; // what a screen reader says the picture shows
    };
    Image(ControlOwner& form, const Design& d);

    platform::Picture Picture;
    std::string AccessibleName;
    Property<Boolean> Visible;

    // Its box, and the picture at its own size from the box's top left.
    RectF bounds(double k) const override;
    void accept(ControlVisitor& v) const override { v.visit(*this); }
};

// Holds a picture for code to hand on, such as a new tray icon.
class PictureBox : public Control {
public:
    PictureBox(ControlOwner& form, const char* picture);

    platform::Picture Picture;
};

// A push button of the window system's own.
class CommandButton : public BoxControl {
public:
    struct Design {
        std::string Caption;
        Single Left = 0, Top = 0, Width = 0, Height = 0;
        bool Default = false; // Enter presses it
        bool Cancel = false; // Escape presses it
        Integer TabIndex = 0;
    };
    CommandButton(ControlOwner& form, const Design& d);

    std::string Caption;
    bool Default, Cancel;
    Integer TabIndex;

    ClickEvent Click;

    void accept(ControlVisitor& v) const override { v.visit(*this); }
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
    Timer(ControlOwner& form, const Design& d);
    ~Timer() override;

    Property<Long> Interval;
    Property<Boolean> Enabled;
    bool AlignToWallClock;

    ClickEvent OnTimer; // the Timer event

    // For the run time: when it last ticked (wall-clock milliseconds),
    // whether it is armed to fire at every interval, and whether a tick is
    // in progress.
    std::optional<std::int64_t> lastTick;
    bool armedRepeating = false;
    bool ticking = false;
};

// A menu item; items with children open a submenu. A caption of "-" makes a
// separator, and "&" marks the access key.
class Menu : public Control {
public:
    Menu(ControlOwner& form, std::string caption, Boolean checked = False);
    Menu(Menu& parent, std::string caption, Boolean checked = False);

    std::string Caption;
    Property<Boolean> Checked;
    Boolean Enabled = True;
    Boolean Visible = True;

    ClickEvent Click;

    Menu* parent() const { return parent_; }
    const std::vector<Menu*>& items() const { return items_; }
    // Whether it has had its check mark at some time since it was made: an
    // option, whose mark may be off, rather than a plain item.
    bool checkItem() const { return checkItem_; }

    void propertyChanged(const void* which) override;

private:
    Menu* parent_ = nullptr;
    std::vector<Menu*> items_;
    bool checkItem_;
};

} // namespace platform
