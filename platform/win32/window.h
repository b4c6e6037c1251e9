// The native window of a form: it shows what the form's scene paints,
// through an image of the client area kept in a DIB section, holds the
// push buttons, and turns the system's messages into the form's events.
#pragma once

#include "win32.h"

#include "clientimage.h"

#include "../region.h"

#include <optional>
#include <utility>
#include <vector>

namespace platform::win32 {

// The system the forms' windows are made on: the calls that make one, which
// it may refuse for want of memory or of handles, and whether it shows every
// window active. As the backend found the system; a test may stand in for
// one that refuses, or for Windows under Wine.
struct WindowSystem {
    decltype(&RegisterClassExW) registerClass = RegisterClassExW;
    decltype(&CreateWindowExW) createWindow = CreateWindowExW;
    decltype(&ExtCreateRegion) createRegion = ExtCreateRegion;
    // Under Wine a window that has never been active is left to itself,
    // unmanaged by the window manager (no band, no taskbar hint), so there
    // every window is shown as any new one is, active.
    bool showsEveryWindowActive = underWine();
};
WindowSystem& windowSystem();

std::vector<Rect> screens(); // the monitors, in device pixels of the desktop (screens.cpp)
// A child window's place in device pixels (a button's).
RECT scaledRect(const Rect& r, double scale);

class FormWindow : public backend::Window {
public:
    FormWindow(Form& form, Handle hWnd, const backend::WindowStyle& style);
    ~FormWindow() override;

    // backend::Window
    void show(const backend::Placement& placement) override;
    void bringForward() override;
    bool visible() const override;
    void setWindowState(Integer state) override;
    void setCaption(const std::string& caption) override;
    void setPointer(Handle icon) override;
    void setTopMost(bool topMost) override;
    void setShape(const Region* shape) override;
    bool activate() override;
    bool hasKeyboard() const override;
    void moveWithMouse() override; // moveloop.cpp
    Menu* popupMenu(const MenuEntry& menu, std::optional<Point> at) override;
    void bringMenuForward() override;
    void accessibleValueChanged() override; // accessible.cpp
    void invalidate(const Region& area) override;
    void paintNow(const Region& area) override;
    void addButton(CommandButton& button, const backend::ButtonStyle& style) override; // buttons.cpp
    void focusButton(CommandButton& button) override;
    void close() override;

    HWND hwnd() const { return hwnd_; }
    Form& form() const { return form_; }
    Handle handle() const { return handle_; }
    bool closed() const { return closed_; }
    double scale() const; // device pixels a pixel
    HWND buttonOf(const CommandButton& button) const; // buttons.cpp, as buttonAt
    CommandButton* buttonAt(HWND child) const;
    bool isDefault(const CommandButton& button) const { return &button == defaultButton_; } // Enter presses it
    std::vector<RECT> shapeRects() const; // the region the system has, in device pixels
    void keepOnScreens(); // moved onto the nearest screen if off them (screens.cpp)

    static bool registerClass(); // whether the system has the class

private:
    static LRESULT CALLBACK procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> answer(UINT msg, WPARAM wParam, LPARAM lParam);
    // The messages the window answers, each by a method of its own.
    LRESULT paintAsked();
    LRESULT resized(WPARAM how);
    LRESULT dpiChanged(const RECT& suggested);
    LRESULT mouseDown(Integer button, WPARAM wParam, LPARAM lParam);
    LRESULT mouseUp();
    LRESULT mouseMoved(WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> pointerAsked(LPARAM lParam);
    std::optional<LRESULT> keyReleased(WPARAM key);
    std::optional<LRESULT> contextMenuAsked(LPARAM lParam);
    LRESULT closeAsked();
    LRESULT sessionEnded(WPARAM ending);
    LRESULT shellReported(WPARAM wParam, LPARAM lParam);
    // buttons.cpp
    LRESULT command(WPARAM wParam);
    std::optional<LRESULT> activated(WPARAM wParam);
    void keyboardCame(HWND from); // accessible.cpp
    // screens.cpp
    void screensChanging();
    std::optional<LRESULT> timerFired(WPARAM timer);

    void fitClientArea(const backend::Placement* placement);
    bool makeImage(); // a new one, for a new size
    void paint(const Region& device, bool tick);
    void applyShape();
    int showCommand() const;
    void followPointer(); // moveloop.cpp
    void minimised();
    void showAgain();
    void restore();
    void deleteLater();

    Form& form_;
    Handle handle_;
    int clientWidth_, clientHeight_; // pixels
    HWND hwnd_ = nullptr;
    bool activateWhenShown_;
    bool closed_ = false;
    bool following_ = false; // in the loop that moves it with the pointer
    bool showingAgain_ = false; // minimised by showAgain itself, in the event in progress
    ULONGLONG showingAgainUntil_ = 0; // shown again: a minimise from the window manager until then is undone
    bool undoingLateMinimise_ = false; // such a minimise, undone once the event is over
    bool restored_ = false; // from minimised, in the event in progress
    bool inShellReport_ = false; // a menu opened now answers a click on the shell's icon
    HWND menuOwner_ = nullptr; // while its menu is open, the window that owns it
    Integer pendingState_ = WindowNormal; // asked for while hidden
    std::optional<Region> shape_;
    ClientImage image_; // the client area's pixels, as the scene last painted them
    std::vector<std::pair<CommandButton*, HWND>> buttons_;
    CommandButton* focused_ = nullptr;
    const CommandButton* defaultButton_ = nullptr;
    HFONT buttonFont_ = nullptr;
    HCURSOR pointer_ = nullptr;
};

} // namespace platform::win32
