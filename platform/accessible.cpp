#include "accessible.h"

#include "backend.h"
#include "clock.h"
#include "form.h"

#include <algorithm>
#include <map>

namespace platform::accessible {

namespace {

// The value each clock had when it was last described or told about:
// only a change from that is worth telling.
std::map<const Form*, std::string>& told()
{
    static std::map<const Form*, std::string> values;
    return values;
}

Rect placeOf(const Form& form, const BoxControl& control)
{
    return control.box(form.pixelsPerUnit()).aligned();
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
        node = {AccessibleRole::Graphic, image.AccessibleName, {}, image.bounds(form.pixelsPerUnit()).aligned()};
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
    const FormDesign& d = form.design();
    if (d.AccessibleRole != AccessibleRole::Default)
        return d.AccessibleRole;
    return d.BorderStyle == 3 ? AccessibleRole::Dialog : AccessibleRole::Window;
}

std::string NameOf(const Form& form)
{
    const char* name = form.design().AccessibleName;
    return *name ? std::string(name) : form.Caption.get();
}

Tree Describe(const Form& form)
{
    Tree tree;
    tree.window.role = RoleOf(form);
    tree.window.name = NameOf(form);
    tree.window.place = {0, 0, form.clientWidth(), form.clientHeight()};
    if (tree.window.role == AccessibleRole::Clock) {
        tree.window.value = ValueOf(form);
        told()[&form] = tree.window.value;
        return tree;
    }
    for (const Control* c : form.controls()) {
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
    if (!form.loaded() || !backend::assistiveTechnologyListening())
        return;
    auto it = told().find(&form);
    if (it == told().end())
        return;   // nobody has asked about it yet
    std::string now = ValueOf(form);
    if (now == it->second)
        return;
    it->second = std::move(now);
    form.window()->accessibleValueChanged();
}

void Forget(const Form& form)
{
    told().erase(&form);
}

} // namespace accessible
