// The menu a tray host shows itself, as D-Bus menus describe one
// (com.canonical.dbusmenu): items with numbers for ids and named
// properties under a root numbered 0, and a revision that moves on with
// every change. It is the menu a right click on the icon opens, asked of
// the window each time it is refreshed; an item keeps its id for as long
// as it shows, so a host that was shown the menu earlier still names the
// same items.
#pragma once

#include "backend.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform::hostmenu {

using Value = std::variant<bool, std::int32_t, std::string>;
using Properties = std::map<std::string, Value>;

struct Node {
    std::int32_t id = 0;
    Properties properties; // those that differ from what D-Bus menus assume
    std::vector<Node> children;
    const Menu* item = nullptr; // what a click on it chooses; compared, never read
    bool operator==(const Node&) const = default;
};

// The most ids, property names or events one request of a host may name:
// a host asks after the few items a menu has, and a request beyond this is
// refused rather than worked through.
inline constexpr std::size_t MostAsked = 4096;

// What a refresh changed, as a host is told it: the properties the items
// that stay have taken on or lost, and whether items came, went or moved,
// when the host is to read the layout again.
struct Change {
    bool layout = false;
    std::vector<std::pair<std::int32_t, Properties>> updated;
    std::vector<std::pair<std::int32_t, std::vector<std::string>>> removed;
    explicit operator bool() const { return layout || !updated.empty() || !removed.empty(); }
};

// A caption as a D-Bus menu label: the access key "&x" becomes "_x", "&&"
// a plain "&", and an underscore is doubled so it stays one. A second
// access key in a caption is dropped, as a menu uses the first alone.
std::string Label(std::string_view caption);

class Layout {
public:
    using Ask = std::function<std::optional<std::vector<MenuEntry>>()>;
    explicit Layout(Ask ask) : ask_(std::move(ask)) {}

    // Asks again which menu the click opens, and says what the host is now
    // shown otherwise; the revision moves on when anything did.
    Change refresh();
    // Whether the click opened a menu when last asked.
    bool opensMenu() const { return opensMenu_; }
    std::uint32_t revision() const { return revision_; }
    bool has(std::int32_t id) const { return find(id) != nullptr; }

    // The item id and what lies under it, depth levels deep (all of it
    // when depth is negative), with the properties named (all of them when
    // none is); nullopt for an id the menu does not have.
    std::optional<Node> subtree(std::int32_t id, int depth, const std::vector<std::string>& names) const;
    std::optional<Properties> properties(std::int32_t id, const std::vector<std::string>& names) const;
    // The properties named of the items the menu has among ids, each once,
    // in the order first asked; of every item, the root first, when ids is
    // empty.
    std::vector<std::pair<std::int32_t, Properties>> group(const std::vector<std::int32_t>& ids,
                                                           const std::vector<std::string>& names) const;
    // The item a click on id chooses, as the host was shown it: an item
    // enabled, in no disabled submenu, neither a separator nor a submenu
    // (hosts report a click on a submenu that opens it); nullptr otherwise,
    // and for the root and unknown ids. Whether the menu still lets it be
    // chosen is for the window's menu to say (HostedPopup).
    const Menu* clickable(std::int32_t id) const;

private:
    const Node* find(std::int32_t id) const;
    std::vector<Node> nodes(const std::vector<MenuEntry>& entries, std::map<const Menu*, std::int32_t>& ids);

    Ask ask_;
    Node root_;
    std::map<std::int32_t, const Node*> byId_; // every node of root_, the root too
    bool opensMenu_ = false;
    std::uint32_t revision_ = 0;
    std::int32_t lastId_ = 0;
    std::map<const Menu*, std::int32_t> ids_; // of the items shown now
};

} // namespace platform::hostmenu
