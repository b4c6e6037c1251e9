// Basic types of the form run time: 16-bit Booleans, single-precision
// coordinates, colours and 32-bit handles. Nothing here is named as the
// system's own headers name things, so a backend can include both.
#pragma once

#include <cstdint>

namespace platform {

using Integer = std::int16_t; // a 16-bit signed integer
using Long = std::int32_t; // a 32-bit signed integer
using Single = float;
using Boolean = std::int16_t; // True is -1, False is 0

inline constexpr Boolean True = -1;
inline constexpr Boolean False = 0;

// Handles of windows, regions, device contexts and pictures are small
// numbers handed out by tables in the platform, never pointers, so they fit
// the 32-bit fields of the records that carry them on any machine.
using Handle = std::uint32_t;

// A colour as the forms store it: 0x00BBGGRR, red in the lowest byte.
using OLE_COLOR = std::uint32_t;

constexpr OLE_COLOR ColourOf(int r, int g, int b)
{
    return static_cast<OLE_COLOR>(r) | static_cast<OLE_COLOR>(g) << 8 | static_cast<OLE_COLOR>(b) << 16;
}
constexpr int RedOf(OLE_COLOR c)
{
    return static_cast<int>(c & 0xFF);
}
constexpr int GreenOf(OLE_COLOR c)
{
    return static_cast<int>(c >> 8 & 0xFF);
}
constexpr int BlueOf(OLE_COLOR c)
{
    return static_cast<int>(c >> 16 & 0xFF);
}

// The run time's system colours. They are fixed, never taken from the
// desktop: the outline of the clock is cut by comparing against the button
// face colour, and the dial's own face is one step away from it.
inline constexpr OLE_COLOR SystemButtonFace = ColourOf(240, 240, 240);
inline constexpr OLE_COLOR SystemWindowText = ColourOf(0, 0, 0);

// Positions in a form's design are in twips.
inline constexpr int TwipsPerPixel = 15;

inline constexpr Integer ScaleTwips = 1;
inline constexpr Integer ScalePixels = 3;

inline constexpr Integer LeftButton = 1;
inline constexpr Integer RightButton = 2;
inline constexpr Integer MiddleButton = 4;

inline constexpr Integer PointerDefault = 0;
inline constexpr Integer PointerCustom = 99; // the form's MouseIcon

// What a form or control is to a screen reader. Default takes it from the
// design: a fixed dialog is a dialog, any other form a window, a label
// static text, an image a graphic, a command button a push button.
enum class AccessibleRole { Default, Window, Dialog, Clock, StaticText, Graphic, PushButton };

inline constexpr Integer WindowNormal = 0;
inline constexpr Integer WindowMinimized = 1;
inline constexpr Integer WindowMaximized = 2;

} // namespace platform
