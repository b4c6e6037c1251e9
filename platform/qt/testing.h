// Seams for tests of what only the Qt backend shows: the window's pixels
// on the screen, the icon Qt makes for the notification area and its
// reports, and the backend's own text path.
#pragma once

#include "../testing.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform::testing {

// What the window system has of the window: the pixels its repaints have
// left there, added up one repaint after another; not drawn afresh.
Pixels OnScreen(Form& form);

// The notification-area icon as Qt shows it, once Qt's icon is made (the
// window settled on the screen): its tip and whether it has an image.
struct QtTrayIcon {
    bool made = false;
    std::string tip;
    bool hasImage = false;
};
std::optional<QtTrayIcon> QtTrayIconOf(Handle hWnd, std::uint32_t uID);

// Qt reporting the mouse over that icon, as a tray host makes it do:
// a left press (Trigger), a second left press (DoubleClick), a right press
// (Context), a middle press. False when the Qt icon is not made yet.
enum class TrayReport { Trigger, DoubleClick, Context, MiddleClick };
bool ReportTrayActivity(Handle hWnd, std::uint32_t uID, TrayReport report);

// Takes the icons to be shown through a StatusNotifierItem host, or not;
// nullopt gives back the program's own answer from the session bus.
void AssumeStatusNotifierHost(std::optional<bool> sni);

// A line drawn in dark red on the dial's grey, with its top left at (left,
// top), by the run time's own text drawing and by Qt's, at scale device
// pixels per pixel: the sizes each gives and how far apart the pixels are.
// own is false when the run time leaves the line to Qt.
struct TextPaths {
    bool own = false;
    TextSize ownSize, qtSize;
    int differingPixels = 0;
    int largestDifference = 0; // in one channel, of 255
};
TextPaths CompareTextPaths(const Font& font, const std::string& text, double left, double top, int scale = 1);

// For a picture held as pixels decoded when the program was built: how many
// of its images' pixels differ from decoding its file (in folder) now; -1
// when it is not held so, or the two differ in their images' number or sizes.
int HeldPixelsDifferFromFile(const std::string& folder, const std::string& name);

// Paints a popup menu's submenu item, highlighted, `times` times in the
// application's style, as a menu does while the mouse rests on it.
void PaintHighlightedSubmenuItem(int times);

} // namespace platform::testing
