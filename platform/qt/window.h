// The window of a form: a widget that shows what the form's scene paints,
// holds the native push buttons, and turns Qt's input into the form's events.
#pragma once

#include "../seam/backend.h"
#include "../pixels.h"
#include "pixelsend.h"

#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform::qt {

class FormWindow : public QWidget, public backend::Window {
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
    void moveWithMouse() override;
    Menu* popupMenu(const MenuEntry& menu, std::optional<Point> at) override;
    void bringMenuForward() override;
    void accessibleValueChanged() override; // accessible.cpp
    void invalidate(const Region& area) override;
    void paintNow(const Region& area) override;
    void addButton(CommandButton& button, const backend::ButtonStyle& style) override;
    void focusButton(CommandButton& button) override;
    void close() override;

    Form& form() const { return form_; }
    Handle handle() const { return hWnd_; }
    bool closed() const { return closed_; }
    QPushButton* buttonOf(const CommandButton& button) const;
    // What holds the keyboard in a clock's window: its face (accessible.cpp).
    QWidget* face() const { return face_; }
    // Moves the window onto the nearest of the screens (in pixels of the
    // desktop) when it is no longer wholly on them.
    void keepOnScreens(const std::vector<Rect>& screens);
    // A window manager took the screen while the window was shown (x11.cpp):
    // once it has taken the window in, the window is shown to it afresh, as
    // at its start. wmStateChanged is each change of the window's WM_STATE
    // meanwhile, at the server's time.
    void windowManagerCame();
    void wmStateChanged(bool withdrawn, std::uint32_t time);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool paintTick(const Region& area);
    // Whether ticks can send their pixels to the X window itself.
    bool canSendPixels();
    void clearCutAway(const PixelView& pixels, Point origin, const Region& area, double scale);
    void markSkipTaskbar(); // x11.cpp
    void markDialogFunctions(bool minButton, bool maxButton); // x11.cpp
    void markEveryWorkspace(); // x11.cpp
    void askForEveryWorkspace(); // x11.cpp
    void showWithoutTakingTheKeyboard(); // x11.cpp
    void takeNoInputUntilExposed(); // x11.cpp
    void takeInputAgain(); // x11.cpp, once shown that way
    void mapAgain(std::uint32_t time); // x11.cpp
    bool askToBeActivated(); // x11.cpp
    void applyShape();
    // Where the keyboard goes in a window with no control to take it: the
    // window itself, or a clock's face (accessible.cpp).
    void giveTheKeyboardAPlace();

    Form& form_;
    Handle hWnd_;
    backend::WindowStyle::Border border_;
    bool minButton_, maxButton_;
    bool showInTaskbar_;
    bool onEveryWorkspace_;
    bool activateWhenShown_;
    bool shownOnce_ = false;
    bool closed_ = false;
    bool topMost_ = false; // the band asked for, applied once the window is exposed
    // Shown without taking the keyboard: mapped as a window that takes no
    // input, and given its own protocols back once it is on the screen.
    bool takesInputOnceExposed_ = false;
    std::vector<std::uint32_t> heldProtocols_;
    // Shown again to a window manager that came after the window was shown:
    // waiting for it to take the window in, then for it to let it go.
    enum class LateManager { Settled, TakingIn, LettingGo } lateManager_ = LateManager::Settled;
    std::optional<QRegion> shape_;
    // What the shape cuts away, in device pixels at the scale it was worked
    // out for: left fully transparent where the window has an alpha channel.
    Region cutAway_;
    qreal cutAwayScale_ = 0;
    std::vector<std::pair<CommandButton*, QPointer<QPushButton>>> buttons_;
    QWidget* face_ = nullptr;
    QPoint pressOffset_; // where in the window the last press was
    PixelSender sender_; // what ticks send their pixels with, on X11
    // Ticks sent their pixels past the backing store since Qt last painted
    // the whole window, so what Qt keeps on the server is out of date.
    bool sentPastQt_ = false;
    double deviceScale_ = 0; // at the last paint event
};

} // namespace platform::qt
