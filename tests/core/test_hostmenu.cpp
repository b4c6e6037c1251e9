// The clock menu where a tray host shows it instead of the window: which
// menu a right click on the icon opens, asked of the window without opening
// it; the click again with an item chosen there; and the menu as D-Bus
// menus describe it to the host.
#include "fixture.h"

#include "forms/frmAbout.h"
#include "forms/frmMain.h"
#include "forms/frmMenu.h"
#include "platform/seam/runtime.h"
#include "platform/seam/hostmenu.h"
#include "platform/shell.h"
#include "platform/winapi.h"

#include <algorithm>
#include <climits>
#include <functional>

using namespace platform;
using platform::hostmenu::Node;
using platform::hostmenu::Value;

namespace {

// A window that keeps the X of every mouse move and opens no menu.
class PlainForm : public Form {
public:
    PlainForm() : Form(FormDesign{.Caption = "Plain", .ClientWidth = 1500, .ClientHeight = 1500}) {}
    void Form_Load() override { ScaleMode = ScalePixels; }
    void Form_MouseMove(Integer, Integer, Single X, Single) override { moves.push_back(X); }
    std::vector<Single> moves;
};

DefaultInstance<PlainForm> frmPlain;

// An icon no system shows, which takes every change.
struct UnseenIcon : shell::IconPeer {
    bool update(const backend::NotifyIcon&) override { return true; }
};

// A notification area of the test's own, holding one icon for the window
// as SysTrayCls adds it.
struct Tray {
    shell::NotificationArea area{[](const backend::NotifyIcon&) { return std::make_unique<UnseenIcon>(); }};
    Handle hWnd;

    explicit Tray(Form& form) : hWnd(form.hWnd())
    {
        backend::NotifyIcon icon;
        icon.hWnd = hWnd, icon.uID = 1, icon.uFlags = NIF_MESSAGE, icon.uCallbackMessage = WM_MOUSEMOVE;
        area.notify(NIM_ADD, icon);
    }
    std::optional<std::vector<MenuEntry>> ask() const { return area.menuOf(hWnd, 1); }
    void choose(const Menu* item) const { area.chooseFrom(hWnd, 1, item); }
};

std::vector<std::string> Captions(const std::vector<MenuEntry>& entries)
{
    std::vector<std::string> out;
    for (const MenuEntry& e : entries)
        out.push_back(e.caption + (e.checked ? " [x]" : ""));
    return out;
}

TEST_F(RunTimeTest, AskingWhichMenuTheTrayRightClickOpensOpensChoosesAndBringsForwardNothing)
{
    MainForm& form = *frmMain;
    PlainForm& other = *frmPlain;
    other.Show();
    ASSERT_EQ(platform::testing::ActiveForm(), &other);
    platform::testing::SetMenuChooser([](Menu&) -> Menu* {
        ADD_FAILURE() << "no popup is asked for";
        return &frmMenu->mnuSecondHand;
    });
    Tray tray(form);
    CallLog::start();
    const auto asked = tray.ask();

    ASSERT_TRUE(asked);
    EXPECT_EQ(Captions(*asked), Captions(MenuEntries(frmMenu->mnuClockMenu)));
    EXPECT_EQ(Captions(asked->front().children),
              (std::vector<std::string>{"&Display second Hand [x]", "&Always remain at Top [x]"}));
    const auto foreground = CallLog::named("SetForegroundWindow");
    ASSERT_EQ(foreground.size(), 1u) << "the window's own handler ran";
    EXPECT_EQ(foreground[0].result, 0) << "but was not brought forward";
    EXPECT_EQ(platform::testing::ActiveForm(), &other);
    EXPECT_EQ(form.lnSecond.Visible, True);
    EXPECT_EQ(frmMenu->mnuSecondHand.Checked, True);

    // A window whose right click opens no menu: the click reaches it as
    // the shell sends it, and nothing is asked for.
    Tray plain(other);
    EXPECT_FALSE(plain.ask());
    EXPECT_EQ(other.moves, (std::vector<Single>{WM_RBUTTONDOWN, WM_RBUTTONUP}));
}

// What choosing an item in the host's menu does: the right click again,
// the window brought forward, and the item's Click run where the popup
// would have run it, but only for an item the popup would let be chosen.
enum class Effect { Nothing, HidesSecondHand, LeavesTheTopBand, OpensAbout, Ends };
struct Choice {
    const char* what;
    std::function<void(MenuForm&)> before;
    std::function<const Menu*(MenuForm&)> item;
    Effect effect;
};

TEST_F(RunTimeTest, ChoosingInTheHostsMenuRunsTheItemAsThePopupWould)
{
    auto none = [](MenuForm&) {};
    const Choice choices[] = {
        {"Display second Hand", none, [](MenuForm& m) { return &m.mnuSecondHand; }, Effect::HidesSecondHand},
        {"Always remain at Top", none, [](MenuForm& m) { return &m.mnuSetTop; }, Effect::LeavesTheTopBand},
        {"About", none, [](MenuForm& m) { return &m.mnuAbout; }, Effect::OpensAbout},
        {"Exit", none, [](MenuForm& m) { return &m.mnuExit; }, Effect::Ends},
        {"the Option submenu itself", none, [](MenuForm& m) { return &m.mnuOption; }, Effect::Nothing},
        {"the separator", none, [](MenuForm& m) { return &m.Seperator0; }, Effect::Nothing},
        {"no item", none, [](MenuForm&) { return nullptr; }, Effect::Nothing},
        {"a disabled item", [](MenuForm& m) { m.mnuAbout.Enabled = False; }, [](MenuForm& m) { return &m.mnuAbout; },
         Effect::Nothing},
        {"a hidden item", [](MenuForm& m) { m.mnuSecondHand.Visible = False; },
         [](MenuForm& m) { return &m.mnuSecondHand; }, Effect::Nothing},
        {"an item in a disabled submenu", [](MenuForm& m) { m.mnuOption.Enabled = False; },
         [](MenuForm& m) { return &m.mnuSecondHand; }, Effect::Nothing},
        {"an item of another menu", none, [](MenuForm& m) { return &m.mnuClockMenu; }, Effect::Nothing},
    };
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.what);
        platform::testing::ResetForms();
        MainForm& form = *frmMain;
        MenuForm& menu = *frmMenu;
        c.before(menu);
        frmPlain->Show();
        Tray tray(form);
        Boolean checkedAtForeground = False;
        CallLog::watch([&](const Call& call) {
            if (call.name == "SetForegroundWindow")
                checkedAtForeground = menu.mnuSecondHand.Checked;
        });
        CallLog::start();
        tray.choose(c.item(menu));
        CallLog::watch({});

        const auto foreground = CallLog::named("SetForegroundWindow");
        ASSERT_EQ(foreground.size(), 1u);
        EXPECT_EQ(foreground[0].result, 1) << "brought forward, as for the popup";
        EXPECT_EQ(Ended(), c.effect == Effect::Ends);
        if (c.effect == Effect::Ends) {
            EXPECT_EQ(platform::testing::TrayIcons(), 0u) << "the clock's own icon went with it";
            continue;
        }
        const Form* active = c.effect == Effect::OpensAbout ? static_cast<Form*>(&*frmAbout) : &form;
        EXPECT_EQ(platform::testing::ActiveForm(), active);
        EXPECT_EQ(form.lnSecond.Visible, c.effect == Effect::HidesSecondHand ? False : True);
        EXPECT_EQ(menu.mnuSecondHand.Checked, c.effect == Effect::HidesSecondHand ? False : True);
        if (c.effect == Effect::HidesSecondHand) {
            EXPECT_EQ(checkedAtForeground, True) << "brought forward before the Click";
        }
        EXPECT_EQ(platform::testing::IsTopMost(form), c.effect != Effect::LeavesTheTopBand);
        EXPECT_EQ(menu.mnuSetTop.Checked, c.effect == Effect::LeavesTheTopBand ? False : True);
        EXPECT_EQ(form.Timer1.Enabled, c.effect == Effect::OpensAbout ? False : True) << "the tick";
        EXPECT_EQ(frmAbout.IsLoaded() && frmAbout->Visible(), c.effect == Effect::OpensAbout);
    }
}

TEST(HostMenuLabel, AccessKeysAreMarkedAsDBusMenusMarkThem)
{
    const std::pair<const char*, const char*> cases[] = {
        {"&Option", "_Option"},
        {"E&xit", "E_xit"},
        {"&About Velkor Clock...", "_About Velkor Clock..."},
        {"no key", "no key"},
        {"Salt && Pepper", "Salt & Pepper"},
        {"snake_case", "snake__case"},
        {"&&&x", "&_x"},
        {"&One &Two", "_One Two"},
        {"ends in &", "ends in &"},
        {"", ""},
    };
    for (const auto& [caption, label] : cases)
        EXPECT_EQ(hostmenu::Label(caption), label) << caption;
}

std::string LabelOf(const Node& node)
{
    auto it = node.properties.find("label");
    return it == node.properties.end() ? "" : std::get<std::string>(it->second);
}

TEST_F(RunTimeTest, TheHostIsShownTheClockMenuWithItsKeysChecksAndSubmenu)
{
    MainForm& form = *frmMain;
    Tray tray(form);
    hostmenu::Layout layout([&] { return tray.ask(); });
    ASSERT_TRUE(layout.refresh());
    EXPECT_TRUE(layout.opensMenu());
    EXPECT_EQ(layout.revision(), 1u);

    using P = hostmenu::Properties;
    const std::string submenu = "submenu", checkmark = "checkmark";
    const auto root = layout.subtree(0, -1, {});
    ASSERT_TRUE(root);
    EXPECT_EQ(root->properties, (P{{"children-display", submenu}}));
    ASSERT_EQ(root->children.size(), 4u);
    const Node& option = root->children[0];
    EXPECT_EQ(option.properties, (P{{"label", std::string("_Option")}, {"children-display", submenu}}));
    ASSERT_EQ(option.children.size(), 2u);
    for (const Node& toggle : option.children)
        EXPECT_EQ(toggle.properties.at("toggle-type"), Value(checkmark)) << LabelOf(toggle);
    EXPECT_EQ(option.children[0].properties, (P{{"label", std::string("_Display second Hand")},
                                                {"toggle-type", checkmark},
                                                {"toggle-state", std::int32_t{1}}}));
    EXPECT_EQ(LabelOf(option.children[1]), "_Always remain at Top");
    EXPECT_EQ(root->children[1].properties, (P{{"label", std::string("_About Velkor Clock...")}}));
    EXPECT_EQ(root->children[2].properties, (P{{"type", std::string("separator")}}));
    EXPECT_EQ(root->children[3].properties, (P{{"label", std::string("E_xit")}}));

    // Every item has an id of its own, which names it for a click.
    std::vector<std::int32_t> ids{option.id, option.children[0].id, option.children[1].id};
    for (std::size_t i = 1; i < root->children.size(); ++i)
        ids.push_back(root->children[i].id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "ids are unique";
    EXPECT_EQ(ids.front() > 0, true) << "0 is the root's";
}

// A click chooses only what the host was shown as something to choose: a
// host also reports a click on a submenu, which only opens it.
TEST_F(RunTimeTest, AClickInTheHostsMenuCountsOnlyOnItemsThatCanBeChosen)
{
    MenuForm& menu = *frmMenu;
    Tray tray(*frmMain);
    hostmenu::Layout layout([&] { return tray.ask(); });
    auto idOf = [&](std::vector<std::size_t> path) {
        const Node root = *layout.subtree(0, -1, {});
        const Node* node = &root;
        for (std::size_t i : path)
            node = &node->children.at(i);
        return node->id;
    };
    struct Case {
        const char* what;
        std::function<void()> before;
        std::vector<std::size_t> path; // from the root; empty for the root itself
        const Menu* chooses;
    };
    const Case cases[] = {
        {"Exit", [] {}, {3}, &menu.mnuExit},
        {"an item of the submenu", [] {}, {0, 0}, &menu.mnuSecondHand},
        {"the root", [] {}, {}, nullptr},
        {"the submenu", [] {}, {0}, nullptr},
        {"the separator", [] {}, {2}, nullptr},
        {"a disabled item", [&] { menu.mnuAbout.Enabled = False; }, {1}, nullptr},
        {"an item of a disabled submenu", [&] { menu.mnuOption.Enabled = False; }, {0, 1}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        menu.mnuAbout.Enabled = True;
        menu.mnuOption.Enabled = True;
        c.before();
        layout.refresh();
        EXPECT_EQ(layout.clickable(idOf(c.path)), c.chooses);
    }
    EXPECT_EQ(layout.clickable(9999), nullptr);
}

TEST_F(RunTimeTest, TheHostsLayoutFollowsTheMenuAndItsIdsStayWithTheirItems)
{
    MainForm& form = *frmMain;
    MenuForm& menu = *frmMenu;
    Tray tray(form);
    hostmenu::Layout layout([&] { return tray.ask(); });
    layout.refresh();
    const Node before = *layout.subtree(0, -1, {});
    const std::int32_t secondHand = before.children[0].children[0].id, about = before.children[1].id,
                       exit = before.children[3].id;

    EXPECT_FALSE(layout.refresh()) << "nothing changed";
    EXPECT_EQ(layout.revision(), 1u);

    menu.mnuSecondHand.Click(); // as the dial's own popup would
    EXPECT_TRUE(layout.refresh());
    EXPECT_EQ(layout.revision(), 2u);
    EXPECT_EQ(*layout.properties(secondHand, {}), (hostmenu::Properties{{"label", std::string("_Display second Hand")},
                                                                        {"toggle-type", std::string("checkmark")},
                                                                        {"toggle-state", std::int32_t{0}}}))
        << "an option whose mark is off is still an option";

    menu.mnuAbout.Visible = False;
    EXPECT_TRUE(layout.refresh());
    EXPECT_FALSE(layout.has(about));
    EXPECT_EQ(layout.clickable(exit), &menu.mnuExit) << "the others keep their ids";
    EXPECT_EQ(layout.clickable(secondHand), &menu.mnuSecondHand);
    menu.mnuAbout.Visible = True;
    layout.refresh();
    EXPECT_EQ(layout.subtree(0, -1, {})->children.size(), 4u);
    EXPECT_FALSE(layout.has(about)) << "a hidden item's id is not given to what shows next";
    EXPECT_EQ(layout.revision(), 4u);

    // Once the window is gone, the click opens no menu.
    Unload(form);
    EXPECT_TRUE(layout.refresh());
    EXPECT_FALSE(layout.opensMenu());
    EXPECT_TRUE(layout.subtree(0, -1, {})->children.empty());
}

TEST_F(RunTimeTest, TheHostIsGivenTheDepthAndPropertiesItAsksFor)
{
    Tray tray(*frmMain);
    hostmenu::Layout layout([&] { return tray.ask(); });
    layout.refresh();
    const std::int32_t option = layout.subtree(0, -1, {})->children[0].id;

    EXPECT_TRUE(layout.subtree(0, 0, {})->children.empty());
    const Node one = *layout.subtree(0, 1, {});
    ASSERT_EQ(one.children.size(), 4u);
    EXPECT_TRUE(one.children[0].children.empty()) << "one level deep";

    const Node labels = *layout.subtree(option, -1, {"label", "no-such-property"});
    EXPECT_EQ(labels.properties, (hostmenu::Properties{{"label", std::string("_Option")}}));
    ASSERT_EQ(labels.children.size(), 2u);
    EXPECT_EQ(labels.children[0].properties.size(), 1u);
    EXPECT_EQ(*layout.properties(labels.children[0].id, {"toggle-state"}),
              (hostmenu::Properties{{"toggle-state", std::int32_t{1}}}));

    EXPECT_FALSE(layout.subtree(-7, -1, {}));
    EXPECT_FALSE(layout.properties(4242, {}));

    // Any depth a host can send: every negative one is the whole tree.
    const Node whole = *layout.subtree(0, -1, {});
    for (int depth : {INT_MIN, INT_MIN + 1, -2, INT_MAX}) {
        SCOPED_TRACE(depth);
        EXPECT_EQ(*layout.subtree(0, depth, {}), whole);
    }
    for (std::int32_t id : {INT_MIN, INT_MAX})
        EXPECT_FALSE(layout.subtree(id, INT_MIN, {}));
}

// GetGroupProperties: each item asked for once, those the menu has, with
// the properties named; no ids at all ask for every item.
TEST_F(RunTimeTest, TheHostIsGivenTheItemsItAsksForEachOnceOrAllOfThem)
{
    Tray tray(*frmMain);
    hostmenu::Layout layout([&] { return tray.ask(); });
    layout.refresh();
    const Node root = *layout.subtree(0, -1, {});
    const Node& option = root.children[0];
    const std::int32_t secondHand = option.children[0].id, exit = root.children[3].id;
    using Group = std::vector<std::pair<std::int32_t, hostmenu::Properties>>;

    const Group all = layout.group({}, {});
    ASSERT_EQ(all.size(), 7u) << "the root, four items and the submenu's two";
    EXPECT_EQ(all[0], (Group::value_type{0, root.properties}));
    EXPECT_EQ(all[1].first, option.id);
    EXPECT_EQ(all[2].first, secondHand);
    EXPECT_EQ(all[6].first, exit);

    EXPECT_EQ(layout.group({exit, 4242, exit, secondHand, INT_MIN, exit}, {"label", "label", "no-such-property"}),
              (Group{{exit, {{"label", std::string("E_xit")}}},
                     {secondHand, {{"label", std::string("_Display second Hand")}}}}));
    EXPECT_EQ(layout.group({secondHand}, {"toggle-state"}), (Group{{secondHand, {{"toggle-state", std::int32_t{1}}}}}));
    EXPECT_TRUE(layout.group({4242}, {}).empty());
}

// What a host is told after each change: the properties that changed, as
// ItemsPropertiesUpdated carries them, and whether the layout itself
// changed, for LayoutUpdated; a host that applies only what it is told
// (GNOME's AppIndicator extension) then shows the menu as it is.
TEST_F(RunTimeTest, EachChangeIsToldAsThePropertiesAndTheLayoutItChanged)
{
    MenuForm& menu = *frmMenu;
    Tray tray(*frmMain);
    hostmenu::Layout layout([&] { return tray.ask(); });
    EXPECT_TRUE(layout.refresh().layout) << "the first layout is all new";
    const Node root = *layout.subtree(0, -1, {});
    const std::int32_t secondHand = root.children[0].children[0].id, setTop = root.children[0].children[1].id,
                       about = root.children[1].id;
    using Updated = std::vector<std::pair<std::int32_t, hostmenu::Properties>>;
    using Removed = std::vector<std::pair<std::int32_t, std::vector<std::string>>>;
    struct Step {
        const char* what;
        std::function<void()> change;
        bool layout;
        Updated updated;
        Removed removed;
    };
    const Step steps[] = {
        {"nothing", [] {}, false, {}, {}},
        {"the second hand off", [&] { menu.mnuSecondHand.Click(); }, false, {{secondHand, {{"toggle-state", 0}}}}, {}},
        {"both options flipped",
         [&] {
             menu.mnuSecondHand.Click();
             menu.mnuSetTop.Click();
         },
         false,
         {{secondHand, {{"toggle-state", 1}}}, {setTop, {{"toggle-state", 0}}}},
         {}},
        {"About disabled", [&] { menu.mnuAbout.Enabled = False; }, false, {{about, {{"enabled", false}}}}, {}},
        {"About enabled again", [&] { menu.mnuAbout.Enabled = True; }, false, {}, {{about, {"enabled"}}}},
        {"About hidden", [&] { menu.mnuAbout.Visible = False; }, true, {}, {}},
        {"About back, under a new id", [&] { menu.mnuAbout.Visible = True; }, true, {}, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::uint32_t revision = layout.revision();
        step.change();
        const hostmenu::Change change = layout.refresh();
        EXPECT_EQ(change.layout, step.layout);
        EXPECT_EQ(change.updated, step.updated);
        EXPECT_EQ(change.removed, step.removed);
        EXPECT_EQ(layout.revision(), revision + (change ? 1 : 0));
    }
}

// An option the host first sees switched off is shown as an option all the
// same: whether an item is one is the menu's, not the host's history.
TEST_F(RunTimeTest, AnOptionFirstShownOffIsShownAsAnOption)
{
    frmMenu->mnuSecondHand.Click();
    Tray tray(*frmMain);
    hostmenu::Layout layout([&] { return tray.ask(); });
    layout.refresh();
    const Node root = *layout.subtree(0, -1, {});
    const hostmenu::Properties& secondHand = root.children[0].children[0].properties;
    EXPECT_EQ(secondHand.at("toggle-type"), Value(std::string("checkmark")));
    EXPECT_EQ(secondHand.at("toggle-state"), Value(std::int32_t{0}));
    EXPECT_FALSE(root.children[1].properties.contains("toggle-type")) << "About is a plain item";
}

TEST_F(RunTimeTest, AChangedCheckMarkIsToldWhereverItChanges)
{
    MenuForm& menu = *frmMenu;
    int told = 0;
    WatchMenuChecks([&] { ++told; });
    menu.mnuSetTop.Click();
    EXPECT_EQ(told, 1);
    platform::testing::SetMenuChooser([&](Menu&) { return &menu.mnuSecondHand; });
    events::MouseDown(*frmMain, RightButton, 0, 70, 110); // from the dial's popup
    EXPECT_EQ(told, 2);
    menu.mnuSecondHand.Checked = False; // unchanged
    EXPECT_EQ(told, 2);
    WatchMenuChecks({});
    menu.mnuSetTop.Click();
    EXPECT_EQ(told, 2);
}

} // namespace
