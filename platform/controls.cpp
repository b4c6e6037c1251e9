#include "controls.h"

#include "seam/backend.h"

#include <algorithm>
#include <cmath>

namespace platform {

Control::Control(ControlOwner& owner, Kind kind) : owner_(owner), kind_(kind)
{
    owner.addControl(*this);
}

void Control::propertyChanged(const void*)
{
    owner_.controlChanged(*this);
}

namespace {

void scale(double f, std::initializer_list<Property<Single>*> properties)
{
    for (Property<Single>* p : properties)
        p->store(static_cast<Single>(p->get() * f));
}

} // namespace

BoxControl::BoxControl(ControlOwner& form, Kind kind, Single left, Single top, Single width, Single height)
    : Control(form, kind), Left(*this, left), Top(*this, top), Width(*this, width), Height(*this, height)
{
}

RectF BoxControl::box(double k) const
{
    return {Left * k, Top * k, (Left + Width) * k, (Top + Height) * k};
}

void BoxControl::rescale(double f)
{
    scale(f, {&Left, &Top, &Width, &Height});
}

Line::Line(ControlOwner& form, const Design& d)
    : Control(form, Kind::Line), X1(*this, d.X1), Y1(*this, d.Y1), X2(*this, d.X2), Y2(*this, d.Y2),
      Visible(*this, True), BorderColor(*this, d.BorderColor), BorderWidth(*this, d.BorderWidth),
      BorderStyle(d.BorderStyle)
{
}

void Line::rescale(double f)
{
    scale(f, {&X1, &Y1, &X2, &Y2});
}

RectF Line::bounds(double k) const
{
    // The pen reaches half its width past the line's ends and sides, and
    // its blend a pixel further.
    const double pad = BorderWidth / 2.0 + 1.0;
    return {std::min(X1, X2) * k - pad, std::min(Y1, Y2) * k - pad, std::max(X1, X2) * k + pad + 1,
            std::max(Y1, Y2) * k + pad + 1};
}

Shape::Shape(ControlOwner& form, const Design& d)
    : BoxControl(form, Kind::Shape, d.Left, d.Top, d.Width, d.Height), ShapeKind(d.Shape), FillColor(d.FillColor),
      FillStyle(d.FillStyle), BorderColor(d.BorderColor), BorderWidth(d.BorderWidth), Visible(*this, True)
{
}

RectF Shape::bounds(double k) const
{
    const RectF b = box(k);
    return {b.left - 1, b.top - 1, b.right + 1, b.bottom + 1};
}

Label::Label(ControlOwner& form, const Design& d)
    : BoxControl(form, Kind::Label, d.Left, d.Top, d.Width, d.Height), Caption(*this, d.Caption),
      ForeColor(d.ForeColor), BackStyle(d.BackStyle), AutoSize(d.AutoSize), WordWrap(d.WordWrap), Font(d.Font),
      Visible(*this, True)
{
}

RectF Label::bounds(double k) const
{
    const RectF b = box(k);
    return {b.left - 1, b.top - 1, b.right + 1, b.bottom + 1};
}

Image::Image(ControlOwner& form, const Design& d)
    : BoxControl(form, Kind::Image, d.Left, d.Top, d.Width, d.Height), Picture(LoadResPicture(d.Picture)),
      AccessibleName(d.AccessibleName), Visible(*this, True)
{
}

RectF Image::bounds(double k) const
{
    const RectF b = box(k);
    return b.united({b.left, b.top, b.left + Picture.Width, b.top + Picture.Height});
}

PictureBox::PictureBox(ControlOwner& form, const char* picture)
    : Control(form, Kind::PictureBox), Picture(LoadResPicture(picture))
{
}

CommandButton::CommandButton(ControlOwner& form, const Design& d)
    : BoxControl(form, Kind::CommandButton, d.Left, d.Top, d.Width, d.Height), Caption(d.Caption), Default(d.Default),
      Cancel(d.Cancel), TabIndex(d.TabIndex)
{
}

Timer::Timer(ControlOwner& form, const Design& d)
    : Control(form, Kind::Timer), Interval(*this, d.Interval), Enabled(*this, d.Enabled),
      AlignToWallClock(d.AlignToWallClock)
{
}

Timer::~Timer()
{
    backend::stopTimer(*this);
}

Menu::Menu(ControlOwner& form, std::string caption, Boolean checked)
    : Control(form, Kind::Menu), Caption(std::move(caption)), Checked(*this, checked), checkItem_(checked != False)
{
}

Menu::Menu(Menu& parent, std::string caption, Boolean checked)
    : Control(parent.owner(), Kind::Menu), Caption(std::move(caption)), Checked(*this, checked), parent_(&parent),
      checkItem_(checked != False)
{
    parent.items_.push_back(this);
}

void Menu::propertyChanged(const void* which)
{
    if (Checked != False)
        checkItem_ = true;
    Control::propertyChanged(which);
}

} // namespace platform
