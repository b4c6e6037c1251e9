#include "hostmenu.h"

namespace platform::hostmenu {

namespace {

const Node* findIn(const Node& node, std::int32_t id)
{
    if (node.id == id)
        return &node;
    for (const Node& child : node.children)
        if (const Node* found = findIn(child, id))
            return found;
    return nullptr;
}

bool is(const Node& node, const char* property, const Value& value)
{
    auto it = node.properties.find(property);
    return it != node.properties.end() && it->second == value;
}

const Menu* clickableIn(const Node& menu, std::int32_t id)
{
    for (const Node& node : menu.children) {
        if (is(node, "enabled", false) || is(node, "type", std::string("separator")))
            continue;
        if (!node.children.empty()) {
            if (const Menu* found = clickableIn(node, id))
                return found;
        } else if (node.id == id) {
            return node.item;
        }
    }
    return nullptr;
}

Properties only(const Properties& all, const std::vector<std::string>& names)
{
    if (names.empty())
        return all;
    Properties out;
    for (const std::string& name : names)
        if (auto it = all.find(name); it != all.end())
            out.insert(*it);
    return out;
}

Node pruned(const Node& node, int depth, const std::vector<std::string>& names)
{
    Node out{node.id, only(node.properties, names), {}, node.item};
    if (depth != 0)
        for (const Node& child : node.children)
            out.children.push_back(pruned(child, depth - 1, names));
    return out;
}

Properties propertiesOf(const MenuEntry& entry)
{
    if (entry.separator)
        return {{"type", std::string("separator")}};
    Properties p{{"label", Label(entry.caption)}};
    if (!entry.enabled)
        p["enabled"] = false;
    if (!entry.children.empty())
        p["children-display"] = std::string("submenu");
    // A check mark shows where the popup shows one, and nowhere else.
    if (entry.checked) {
        p["toggle-type"] = std::string("checkmark");
        p["toggle-state"] = std::int32_t{1};
    }
    return p;
}

} // namespace

std::string Label(std::string_view caption)
{
    std::string out;
    bool keyMarked = false;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        const char c = caption[i];
        if (c == '_') {
            out += "__";
        } else if (c != '&' || i + 1 == caption.size()) {
            out += c;
        } else if (caption[i + 1] == '&') {
            out += '&';
            ++i;
        } else if (!keyMarked) {
            out += '_';
            keyMarked = true;
        }
    }
    return out;
}

bool Layout::refresh()
{
    const std::optional<std::vector<MenuEntry>> entries = ask_();
    opensMenu_ = entries.has_value();
    Node root{0, {{"children-display", std::string("submenu")}}, {}, nullptr};
    std::map<const Menu*, std::int32_t> ids;
    if (entries)
        root.children = nodes(*entries, ids);
    ids_ = std::move(ids);
    if (revision_ != 0 && root == root_)
        return false;
    root_ = std::move(root);
    ++revision_;
    return true;
}

std::vector<Node> Layout::nodes(const std::vector<MenuEntry>& entries, std::map<const Menu*, std::int32_t>& ids)
{
    std::vector<Node> out;
    for (const MenuEntry& entry : entries) {
        auto known = ids_.find(entry.item);
        const std::int32_t id = known != ids_.end() ? known->second : ++lastId_;
        ids[entry.item] = id;
        out.push_back({id, propertiesOf(entry), nodes(entry.children, ids), entry.item});
    }
    return out;
}

const Node* Layout::find(std::int32_t id) const
{
    return findIn(root_, id);
}

std::optional<Node> Layout::subtree(std::int32_t id, int depth, const std::vector<std::string>& names) const
{
    const Node* node = find(id);
    if (!node)
        return std::nullopt;
    return pruned(*node, depth, names);
}

std::optional<Properties> Layout::properties(std::int32_t id, const std::vector<std::string>& names) const
{
    const Node* node = find(id);
    if (!node)
        return std::nullopt;
    return only(node->properties, names);
}

const Menu* Layout::clickable(std::int32_t id) const
{
    return clickableIn(root_, id);
}

} // namespace platform::hostmenu
