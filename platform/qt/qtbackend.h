// Shared pieces of the Qt backend.
#pragma once

#include "../seam/backend.h"
#include "../picture.h"
#include "../region.h"
#include "../types.h"

#include <QAccessibleInterface>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRegion>

#include <cstdint>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::qt {

inline QColor toQColor(OLE_COLOR c)
{
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

inline QRegion toQRegion(const Region& region)
{
    QRegion out;
    for (const Rect& r : region.rects())
        out += QRect(r.left, r.top, r.width(), r.height());
    return out;
}

inline Region fromQRegion(const QRegion& region)
{
    Region out;
    for (const QRect& r : region)
        out += Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    return out;
}

// A picture of the run time as Qt shows it: every image of an icon; for
// the notification area, whose hosts draw it at 16 to 64 pixels, with the
// drawings of it at other sizes too (IconImages).
QIcon iconFor(Handle picture);
QIcon trayIconFor(Handle picture);

// Fonts for the text Qt draws (buttons, menus, what the built-in faces
// cannot draw alone): the form's font names mapped to the faces built into
// the program, handed to Qt's font database when first asked for.
QFont fontFor(const Font& font);

// Sets the application's widget style, once the application exists.
void useApplicationStyle();

// Hands Qt's accessibility the forms' windows as the run time describes
// them (accessible::Describe, seam/runtime.h).
void describeWindowsToAccessibility();

// Qt's AT-SPI bridge looked after (atspi.cpp): told before Qt starts to
// join the accessibility bus whatever the screen reader's status, then,
// once the application runs, kept to that status, with the calls that
// would end the program refused.
void joinAccessibilityBusWhateverTheStatus();
void lookAfterAccessibilityBridge();
// Tells the accessibility bus that a property of an object ("accessible-
// description", "accessible-name") now reads text; false where nothing
// listens.
bool tellAccessibleTextChanged(QAccessibleInterface* object, const char* property, const QString& text);

// Why the X display named (or DISPLAY, for none) cannot show the clock, in
// words for the user: it is not set, nobody answers there, the server
// refuses, or its screen cannot show what Qt paints. Nothing when it can.
std::optional<std::string> cannotShowOn(const char* displayName, bool waylandSession);

// Whether a mouse button is held, as the X server says; elsewhere, as Qt
// last heard.
bool pointerButtonsHeld();

// Whether a window manager runs on the X11 display; true elsewhere.
bool windowManagerRunning();

// Watches the X11 display for what Qt does not look at (x11.cpp): a
// window manager that takes the screen after the program's windows were
// shown, windows destroyed by other clients, client messages that are none
// of the program's.
void watchTheDisplay();

// Whether a compositor draws the windows on the display, from their whole
// images: XWayland's always, an X server's where a compositing manager
// runs. False elsewhere.
bool compositorDrawsWindows();

// One program a display and user, on X11 (backend::claimSession).
backend::SessionClaim claimDisplay(const std::string& name, std::function<void()> startedAgain);

// The X server going away ends the program with one line of its own, that
// names the display, and status 1.
void sayWhenTheDisplayGoes(std::string_view program);

// The application as the program and the tests start it, and its end.
void startApplication(int& argc, char** argv);
void stopApplication();

// Qt started for the program: why it cannot be, in one line for the user,
// or nothing once the application runs.
std::optional<std::string> startQt(int& argc, char** argv);

// Why the program cannot be drawn at a density (screens.h), in one line
// for the user; nothing where it can.
std::optional<std::string> cannotDrawAt(double devicePixelsPerPixel);

} // namespace platform::qt
