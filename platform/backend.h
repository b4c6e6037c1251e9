// What a backend provides under the portable run time. The application never
// includes this; the portable layer calls it, and one backend (the Qt one in
// qt/) implements it.
#pragma once

#include "form.h"

#include <memory>
#include <string>

namespace platform::backend {

// The window of one form.
class FormPeer {
public:
    virtual ~FormPeer() = default;

    virtual void show() = 0;
    virtual bool isVisible() const = 0;
    virtual void setWindowState(Integer state) = 0;
    virtual void setCaption(const std::string& caption) = 0;
    virtual void setPointer(Integer mousePointer, const Picture& mouseIcon) = 0;
    virtual void setAutoRedraw(bool on) = 0;
    virtual Handle hDC() const = 0;
    virtual void controlChanged(Control& control) = 0;
    virtual void popupMenu(Menu& menu) = 0;
    // Hides the window and lets it go: it deletes itself once the event in
    // progress is over, and never touches the form again.
    virtual void close() = 0;

    // The system calls that act on a window.
    virtual void setTopMost(bool topMost) = 0;
    virtual void setShape(Handle region) = 0;
    virtual bool activate() = 0;
    virtual void moveWithMouse() = 0;     // returns when the button is released
};

std::unique_ptr<FormPeer> createFormPeer(Form& form, Handle hWnd);

int run(int argc, char** argv, DefaultInstanceBase& startup);
void end();
void deferDelete(std::unique_ptr<Form> form);
bool releaseCapture();
Picture loadPicture(const std::string& name);

// gdi32
OLE_COLOR getPixel(Handle hdc, int x, int y);   // 0xFFFFFFFF outside the image
Handle createRectRgn(int left, int top, int right, int bottom);
int combineRgn(Handle dest, Handle src1, Handle src2, int mode);
bool deleteObject(Handle region);
std::size_t liveRegions();
std::size_t liveDCs();
std::size_t livePictures();

// shell32, with the record already decoded
struct NotifyIcon {
    Handle hWnd = 0;
    std::uint32_t uID = 0;
    std::uint32_t uFlags = 0;
    std::uint32_t uCallbackMessage = 0;
    Handle hIcon = 0;
    std::string tip;                  // UTF-8, up to the first NUL
};
bool notifyIcon(std::uint32_t message, const NotifyIcon& data);
// A window that goes takes its icons with it: none is left behind dead.
void removeIconsOf(Handle hWnd);

} // namespace platform::backend
