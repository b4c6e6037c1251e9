// Shared pieces of the Qt backend.
#pragma once

#include "../picture.h"
#include "../types.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QRegion>

namespace platform::qt {

inline QColor toQColor(OLE_COLOR c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

// Pictures and icons loaded from the embedded assets.
QIcon iconFor(HICON icon);
QImage imageFor(const Picture& picture);      // the picture at its own size
QImage imageForRatio(const Picture& picture, qreal devicePixelRatio);   // sharpest variant for a screen

// Fonts: the form's font names mapped to the fonts built into the program.
QFont fontFor(const Font& font);
// Reading the system's font configuration takes longer than anything else
// at start-up; it is begun on a thread of its own before the window system
// is reached, and waited for when a form first asks for a font.
void startReadingFontConfiguration();
void awaitFontConfiguration();

// Device contexts on persistent images, and regions.
HDC registerDC(const QImage* image);
void unregisterDC(HDC hdc);
const QImage* imageOfDC(HDC hdc);
const QRegion* regionFor(HRGN region);

// The X11 connection, when running on xcb; null elsewhere.
bool windowManagerRunning();

} // namespace platform::qt
