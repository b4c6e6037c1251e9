#include "seam/hostmenu.h"

#include <set>

namespace platform::hostmenu {

namespace {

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

// The property names a host asked for, each once; nullopt for all of them.
using Names = std::optional<std::set<std::string, std::less<>>>;

Names namesOf(const std::vector<std::string>& names)
{
    if (names.empty())
        return std::nullopt;
    return std::set<std::string, std::less<>>(names.begin(), names.end());
}

Properties only(const Properties& all, const Names& names)
{
    if (!names)
        return all;
    Properties out;
    for (const auto& property : all)
        if (names->contains(property.first))
            out.insert(property);
    return out;
}

// A negative depth is the whole tree, and stays negative all the way down.
Node pruned(const Node& node, int depth, const Names& names)
{
    Node out{node.id, only(node.properties, names), {}, node.item};
    if (depth != 0)
        for (const Node& child : node.children)
            out.children.push_back(pruned(child, depth < 0 ? depth : depth - 1, names));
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
    // An option keeps its box whether its mark is on or off: a host keeps
    // what it was last told of an item, and a mark left out is not a mark
    // taken away to every host.
    if (entry.checkItem || entry.checked) {
        p["toggle-type"] = std::string("checkmark");
        p["toggle-state"] = std::int32_t{entry.checked ? 1 : 0};
    }
    return p;
}

void index(const Node& node, std::map<std::int32_t, const Node*>& into)
{
    into[node.id] = &node;
    for (const Node& child : node.children)
        index(child, into);
}

// The same items in the same places: what changed, if anything, is only
// their properties.
bool sameShape(const Node& a, const Node& b)
{
    if (a.id != b.id || a.children.size() != b.children.size())
        return false;
    for (std::size_t i = 0; i < a.children.size(); ++i)
        if (!sameShape(a.children[i], b.children[i]))
            return false;
    return true;
}

// The properties each item that stays has taken on, changed or lost.
void propertiesChanged(const Node& now, const std::map<std::int32_t, const Node*>& before, Change& change)
{
    if (auto it = before.find(now.id); it != before.end()) {
        const Properties& was = it->second->properties;
        Properties updated;
        for (const auto& [name, value] : now.properties)
            if (auto old = was.find(name); old == was.end() || !(old->second == value))
                updated.emplace(name, value);
        std::vector<std::string> removed;
        for (const auto& property : was)
            if (!now.properties.contains(property.first))
                removed.push_back(property.first);
        if (!updated.empty())
            change.updated.emplace_back(now.id, std::move(updated));
        if (!removed.empty())
            change.removed.emplace_back(now.id, std::move(removed));
    }
    for (const Node& child : now.children)
        propertiesChanged(child, before, change);
}

void allOf(const Node& node, const Names& names, std::vector<std::pair<std::int32_t, Properties>>& out)
{
    out.emplace_back(node.id, only(node.properties, names));
    for (const Node& child : node.children)
        allOf(child, names, out);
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

Change Layout::refresh()
{
    const std::optional<std::vector<MenuEntry>> entries = ask_();
    opensMenu_ = entries.has_value();
    Node root{0, {{"children-display", std::string("submenu")}}, {}, nullptr};
    std::map<const Menu*, std::int32_t> ids;
    if (entries)
        root.children = nodes(*entries, ids);
    ids_ = std::move(ids);
    Change change;
    if (revision_ == 0) {
        change.layout = true;
    } else {
        if (root == root_)
            return change;
        change.layout = !sameShape(root, root_);
        propertiesChanged(root, byId_, change);
    }
    root_ = std::move(root);
    byId_.clear();
    index(root_, byId_);
    ++revision_;
    return change;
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
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

std::optional<Node> Layout::subtree(std::int32_t id, int depth, const std::vector<std::string>& names) const
{
    const Node* node = find(id);
    if (!node)
        return std::nullopt;
    return pruned(*node, depth, namesOf(names));
}

std::optional<Properties> Layout::properties(std::int32_t id, const std::vector<std::string>& names) const
{
    const Node* node = find(id);
    if (!node)
        return std::nullopt;
    return only(node->properties, namesOf(names));
}

std::vector<std::pair<std::int32_t, Properties>> Layout::group(const std::vector<std::int32_t>& ids,
                                                               const std::vector<std::string>& names) const
{
    const Names wanted = namesOf(names);
    std::vector<std::pair<std::int32_t, Properties>> out;
    if (ids.empty() && revision_ != 0) {
        allOf(root_, wanted, out);
        return out;
    }
    std::set<std::int32_t> given;
    for (std::int32_t id : ids)
        if (const Node* node = find(id); node && given.insert(id).second)
            out.emplace_back(id, only(node->properties, wanted));
    return out;
}

const Menu* Layout::clickable(std::int32_t id) const
{
    return clickableIn(root_, id);
}

} // namespace platform::hostmenu
