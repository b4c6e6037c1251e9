#include "controls.h"

#include "form.h"

namespace platform {

Control::Control(Form& form, Kind kind) : form_(form), kind_(kind)
{
    form.addControl(*this);
}

void Control::propertyChanged(const void* which)
{
    form_.controlChanged(*this, which);
}

namespace {
void scale(Property<Single>& p, double f) { p.store(static_cast<Single>(p.get() * f)); }
void scale(Single& v, double f) { v = static_cast<Single>(v * f); }
}

Line::Line(Form& form, const Design& d)
    : Control(form, Kind::Line), X1(*this, d.X1), Y1(*this, d.Y1), X2(*this, d.X2), Y2(*this, d.Y2),
      Visible(*this, True), BorderColor(*this, d.BorderColor), BorderWidth(*this, d.BorderWidth),
      BorderStyle(d.BorderStyle)
{
}

void Line::rescale(double f)
{
    scale(X1, f), scale(Y1, f), scale(X2, f), scale(Y2, f);
}

Shape::Shape(Form& form, const Design& d)
    : Control(form, Kind::Shape), ShapeKind(d.Shape), Left(*this, d.Left), Top(*this, d.Top),
      Width(*this, d.Width), Height(*this, d.Height), FillColor(d.FillColor), FillStyle(d.FillStyle),
      BorderColor(d.BorderColor), BorderWidth(d.BorderWidth), Visible(*this, True)
{
}

void Shape::rescale(double f)
{
    scale(Left, f), scale(Top, f), scale(Width, f), scale(Height, f);
}

Label::Label(Form& form, const Design& d)
    : Control(form, Kind::Label), Caption(*this, d.Caption), Left(*this, d.Left), Top(*this, d.Top),
      Width(*this, d.Width), Height(*this, d.Height), ForeColor(d.ForeColor), BackStyle(d.BackStyle),
      AutoSize(d.AutoSize), WordWrap(d.WordWrap), Font(d.Font), Visible(*this, True)
{
}

void Label::rescale(double f)
{
    scale(Left, f), scale(Top, f), scale(Width, f), scale(Height, f);
}

Image::Image(Form& form, const Design& d)
    : Control(form, Kind::Image), Left(*this, d.Left), Top(*this, d.Top), Width(*this, d.Width),
      Height(*this, d.Height), Picture(LoadResPicture(d.Picture)), Visible(*this, True)
{
}

void Image::rescale(double f)
{
    scale(Left, f), scale(Top, f), scale(Width, f), scale(Height, f);
}

PictureBox::PictureBox(Form& form, const char* picture)
    : Control(form, Kind::PictureBox), Picture(LoadResPicture(picture))
{
}

CommandButton::CommandButton(Form& form, const Design& d)
    : Control(form, Kind::CommandButton), Caption(d.Caption), Left(d.Left), Top(d.Top), Width(d.Width),
      Height(d.Height), Default(d.Default), Cancel(d.Cancel), TabIndex(d.TabIndex)
{
}

void CommandButton::rescale(double f)
{
    scale(Left, f), scale(Top, f), scale(Width, f), scale(Height, f);
}

Timer::Timer(Form& form, const Design& d)
    : Control(form, Kind::Timer), Interval(*this, d.Interval), Enabled(*this, d.Enabled),
      AlignToWallClock(d.AlignToWallClock)
{
}

Menu::Menu(Form& form, std::string caption, Boolean checked)
    : Control(form, Kind::Menu), Caption(std::move(caption)), Checked(*this, checked)
{
}

Menu::Menu(Menu& parent, std::string caption, Boolean checked)
    : Control(parent.form(), Kind::Menu), Caption(std::move(caption)), Checked(*this, checked),
      parent_(&parent)
{
    parent.items_.push_back(this);
}

} // namespace platform
