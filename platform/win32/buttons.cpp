// The push buttons of a form, as the system's own child windows, which the
// dialog keys and the screen readers know.
#include "window.h"

#include "../seam/runtime.h"

namespace platform::win32 {

namespace {
constexpr int FirstButtonId = 100;
}

void FormWindow::addButton(CommandButton& button, const backend::ButtonStyle& style)
{
    const double s = scale();
    if (!buttonFont_)
        buttonFont_ = fontFor(style.font, s); // kept for the run, as every font is
    const RECT r = scaledRect(style.place, s);
    const int id = FirstButtonId + int(buttons_.size());
    HWND child = CreateWindowExW(
        0, L"BUTTON", widen(style.caption).c_str(),
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | (style.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), r.left, r.top,
        r.right - r.left, r.bottom - r.top, hwnd_, HMENU(INT_PTR(id)), instance(), nullptr);
    SendMessageW(child, WM_SETFONT, WPARAM(buttonFont_), FALSE);
    buttons_.emplace_back(&button, child);
    if (style.isDefault)
        defaultButton_ = &button;
}

void FormWindow::focusButton(CommandButton& button)
{
    focused_ = &button;
    if (HWND child = buttonOf(button))
        SetFocus(child);
}

HWND FormWindow::buttonOf(const CommandButton& button) const
{
    for (const auto& [control, child] : buttons_)
        if (control == &button)
            return child;
    return nullptr;
}

CommandButton* FormWindow::buttonAt(HWND child) const
{
    for (const auto& [control, window] : buttons_)
        if (window == child)
            return control;
    return nullptr;
}

// A button's click, and Enter and Escape, which the dialog keys send as
// IDOK and IDCANCEL: they press the Default and the Cancel button.
LRESULT FormWindow::command(WPARAM wParam)
{
    if (closed_)
        return 0;
    const int id = LOWORD(wParam);
    CommandButton* pressed = nullptr;
    if (id == IDOK)
        pressed = ButtonForKey(form_, Key::Enter);
    else if (id == IDCANCEL)
        pressed = ButtonForKey(form_, Key::Escape);
    else if (HIWORD(wParam) == BN_CLICKED && id >= FirstButtonId && id < FirstButtonId + int(buttons_.size()))
        pressed = buttons_[std::size_t(id - FirstButtonId)].first;
    if (pressed)
        events::Click(*pressed);
    return 0;
}

// Back to the button that had the focus, as a dialog does.
std::optional<LRESULT> FormWindow::activated(WPARAM wParam)
{
    if (LOWORD(wParam) == WA_INACTIVE || !focused_)
        return std::nullopt;
    if (HWND child = buttonOf(*focused_))
        SetFocus(child);
    return 0;
}

} // namespace platform::win32
