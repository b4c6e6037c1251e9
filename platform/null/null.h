// The null backend's own state, shared by the backend (null.cpp) and its
// test seams (testing.cpp): its windows, each keeping what the run time
// asked of it, its timers and its queue of tasks.
#pragma once

#include "../seam/backend.h"
#include "../pixels.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::null {

using Clock = std::chrono::steady_clock;

// A form's window: what the run time asked it to show, kept as a window
// system would keep it, and what it asked it to do.
class NullWindow : public backend::Window {
public:
    NullWindow(Form& form, const backend::WindowStyle& style);
    ~NullWindow() override;

    void show(const backend::Placement& placement) override;
    void bringForward() override;
    bool visible() const override { return visible_; }
    void setWindowState(Integer state) override { state_ = state; }
    void setCaption(const std::string& caption) override { caption_ = caption; }
    void setPointer(Handle icon) override { pointer_ = icon; }
    void setTopMost(bool topMost) override { topMost_ = topMost; }
    void setShape(const Region* shape) override;
    bool activate() override;
    bool hasKeyboard() const override;
    void moveWithMouse() override { ++moves_; }
    Menu* popupMenu(const MenuEntry& menu, std::optional<Point> at) override;
    void bringMenuForward() override { ++menuBroughtForward_; }
    void accessibleValueChanged() override { ++valueChanges_; }
    void invalidate(const Region& area) override;
    void paintNow(const Region& area) override;
    void addButton(CommandButton& button, const backend::ButtonStyle& style) override;
    void focusButton(CommandButton& button) override { focused_ = &button; }
    void close() override;

    void hide() { visible_ = false; }
    void focus(CommandButton* button) { focused_ = button; }
    Region takeInvalidated();
    Region takePaintedNow();
    // A screen that shows the window at a density, painted whole at first.
    void showOnScreen(double scale);
    PixelView screen() { return screen_.view(); }

    Form& form() const { return form_; }
    const backend::WindowStyle& style() const { return style_; }
    Integer state() const { return state_; }
    bool closed() const { return closed_; }
    const std::string& caption() const { return caption_; }
    Handle pointer() const { return pointer_; }
    bool topMost() const { return topMost_; }
    const std::optional<Region>& shape() const { return shape_; }
    const std::optional<backend::Placement>& placement() const { return placement_; }
    int moves() const { return moves_; }
    int broughtForward() const { return broughtForward_; }
    int menuBroughtForward() const { return menuBroughtForward_; }
    CommandButton* focused() const { return focused_; }
    struct Button {
        CommandButton* button;
        Rect place;
        Font font;
    };
    const std::vector<Button>& buttons() const { return buttons_; }
    const std::vector<std::optional<Point>>& menuPlaces() const { return menuPlaces_; }
    int valueChanges() const { return valueChanges_; }

private:
    Form& form_;
    backend::WindowStyle style_;
    bool visible_ = false, closed_ = false;
    Integer state_ = WindowNormal;
    std::string caption_;
    Handle pointer_ = 0;
    bool topMost_ = false;
    std::optional<Region> shape_; // nullopt: the whole window
    std::optional<backend::Placement> placement_; // where it was last shown
    int moves_ = 0, broughtForward_ = 0, menuBroughtForward_ = 0;
    std::vector<Button> buttons_;
    CommandButton* focused_ = nullptr;
    Region invalidated_, paintedNow_;
    std::vector<std::optional<Point>> menuPlaces_;
    int valueChanges_ = 0;
    Pixmap screen_;
    double scale_ = 1;
    Region toPaint_;

    void paintScreen(const Region& area, bool tick);
};

// Every window there is, and the active one.
std::vector<NullWindow*>& windows();
NullWindow* activeWindow();

// What tests set: whether an assistive technology listens, and why the
// backend cannot start or make a window, while that is so.
extern bool listening;
extern std::optional<std::string> openFails;
extern std::optional<std::string> windowsFail;

// The session as tests set it up: whether another program holds the name,
// how often it was asked, and what a later start would run.
struct Session {
    bool heldElsewhere = false;
    bool holderAnswers = true;
    int claims = 0;
    std::function<void()> startedAgain;
};
Session& session();

// What is due: the tasks posted so far, then the timers whose time has come.
void runTasks();
void runDueTimers();

} // namespace platform::null
