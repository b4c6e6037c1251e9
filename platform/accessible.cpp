#include "accessible.h"

#include "clock.h"
#include "form.h"
#include "formcore.h"
#include "seam/backend.h"
#include "seam/runtime.h"

#include <algorithm>

namespace platform::accessible {

namespace {

Rect placeOf(const Form& form, const BoxControl& control)
{
    return control.box(CoreOf(form).pixelsPerUnit()).aligned();
}

// What a control shows that a reader reads out, if anything.
bool describe(const Form& form, const Control& control, Node& node)
{
    switch (control.kind()) {
    case Control::Kind::Label: {
        const auto& label = static_cast<const Label&>(control);
        if (label.Visible == False || label.Caption.get().empty())
            return false;
        node = {AccessibleRole::StaticText, label.Caption, {}, placeOf(form, label)};
        return true;
    }
    case Control::Kind::Image: {
        // A picture nobody has said anything about is decoration.
        const auto& image = static_cast<const Image&>(control);
        if (image.Visible == False || image.AccessibleName.empty())
            return false;
        node = {
            AccessibleRole::Graphic, image.AccessibleName, {}, image.bounds(CoreOf(form).pixelsPerUnit()).aligned()};
        return true;
    }
    case Control::Kind::CommandButton: {
        const auto& button = static_cast<const CommandButton&>(control);
        node = {AccessibleRole::PushButton, button.Caption, {}, placeOf(form, button), &button};
        return true;
    }
    default:
        return false;
    }
}

} // namespace

std::string ValueOf(const Form& form)
{
    if (RoleOf(form) != AccessibleRole::Clock)
        return {};
    const std::optional<Date> shown = LastRead();
    return shown ? backend::shortTime(shown->Hour, shown->Minute) : std::string();
}

AccessibleRole RoleOf(const Form& form)
{
    const FormDesign& d = CoreOf(form).design();
    if (d.AccessibleRole != AccessibleRole::Default)
        return d.AccessibleRole;
    return d.BorderStyle == 3 ? AccessibleRole::Dialog : AccessibleRole::Window;
}

std::string NameOf(const Form& form)
{
    const char* name = CoreOf(form).design().AccessibleName;
    return *name ? std::string(name) : form.Caption.get();
}

Tree Describe(const Form& form)
{
    FormCore& core = CoreOf(form);
    Tree tree;
    tree.window.role = RoleOf(form);
    tree.window.name = NameOf(form);
    tree.window.place = {0, 0, core.clientWidth(), core.clientHeight()};
    if (tree.window.role == AccessibleRole::Clock) {
        // Only a change from what a reader was given is worth telling.
        tree.window.value = ValueOf(form);
        core.toldValue = tree.window.value;
        return tree;
    }
    for (const Control* c : core.controls()) {
        Node node;
        if (describe(form, *c, node))
            tree.children.push_back(std::move(node));
    }
    std::stable_sort(tree.children.begin(), tree.children.end(), [](const Node& a, const Node& b) {
        return a.place.top != b.place.top ? a.place.top < b.place.top : a.place.left < b.place.left;
    });
    return tree;
}

void Ticked(Form& form)
{
    FormCore& core = CoreOf(form);
    if (!core.loaded() || !backend::assistiveTechnologyListening())
        return;
    if (!core.toldValue)
        return; // nobody has asked about it yet
    std::string now = ValueOf(form);
    if (now == *core.toldValue)
        return;
    core.toldValue = std::move(now);
    core.window()->accessibleValueChanged();
}

} // namespace platform::accessible
