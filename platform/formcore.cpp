#include "formcore.h"

#include "gdi.h"
#include "windowtable.h"
#include "seam/backend.h"
#include "seam/runtime.h"

#include <algorithm>

namespace platform {

FormCore::FormCore(Form& form, const FormDesign& design)
    : BackColor(design.BackColor), BackgroundPicture(LoadResPicture(design.Picture)), form_(form), design_(design)
{
}

FormCore::~FormCore() = default;

double FormCore::pixelsPerUnit() const
{
    return scaleMode_ == ScalePixels ? 1.0 : 1.0 / TwipsPerPixel;
}

int FormCore::clientWidth() const
{
    return design_.ClientWidth / TwipsPerPixel;
}

int FormCore::clientHeight() const
{
    return design_.ClientHeight / TwipsPerPixel;
}

const Font& FormCore::fontOf(const Label& label) const
{
    return label.Font.Name.empty() ? design_.Font : label.Font;
}

void FormCore::setTopMost(bool topMost)
{
    topMost_ = topMost;
    if (window_)
        window_->setTopMost(topMost);
}

void FormCore::setShape(Handle region)
{
    if (shapeRegion_ && shapeRegion_ != region)
        gdi::DeleteRegion(shapeRegion_);
    const Region* shape = gdi::FindRegion(region);
    shapeRegion_ = shape ? region : 0;
    if (window_)
        window_->setShape(shape);
}

std::vector<CommandButton*> TabOrder(const FormCore& form)
{
    std::vector<CommandButton*> buttons;
    for (Control* c : form.controls())
        if (c->kind() == Control::Kind::CommandButton)
            buttons.push_back(static_cast<CommandButton*>(c));
    std::stable_sort(buttons.begin(), buttons.end(),
                     [](const CommandButton* a, const CommandButton* b) { return a->TabIndex < b->TabIndex; });
    return buttons;
}

CommandButton* ButtonForKey(const Form& form, Key key)
{
    for (CommandButton* b : TabOrder(CoreOf(form)))
        if ((key == Key::Enter && b->Default) || (key == Key::Escape && b->Cancel))
            return b;
    return nullptr;
}

backend::Window* WindowOf(Handle hWnd)
{
    const Form* form = FormOf(hWnd);
    return form ? CoreOf(*form).window() : nullptr;
}

} // namespace platform
