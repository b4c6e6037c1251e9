// Shared pieces of the Qt backend.
#pragma once

#include "../picture.h"
#include "../types.h"
#include "../winapi.h"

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

// Fonts for the text Qt draws: the form's font names mapped to the fonts
// built into the program, handed to Qt's font database (see facetext.h for
// the text that is not).
QFont fontFor(const Font& font);

// Device contexts on persistent images, and regions.
HDC registerDC(const QImage* image);
void unregisterDC(HDC hdc);
const QImage* imageOfDC(HDC hdc);
const QRegion* regionFor(HRGN region);

// Sets the application's widget style, once the application exists.
void useApplicationStyle();

// The X11 connection, when running on xcb; null elsewhere.
bool windowManagerRunning();

} // namespace platform::qt
