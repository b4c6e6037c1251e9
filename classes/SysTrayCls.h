// One icon in the notification area on behalf of a form. The record that
// describes it is kept from call to call, so a change re-sends everything
// else as it was.
#pragma once

#include "platform/controls.h"
#include "platform/form.h"
#include "platform/winapi.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The notification-icon record, as the shell reads it: 88 bytes,
// little-endian, the tip in the ANSI code page.
struct NOTIFYICONDATA {
    std::uint32_t cbSize = 0;
    platform::HWND hWnd = 0;
    std::uint32_t uID = 0;
    std::uint32_t uFlags = 0;
    std::uint32_t uCallbackMessage = 0;
    platform::HICON hIcon = 0;
    std::string szTip = std::string(64, '\0'); // always 64 characters

    using Wire = std::array<std::uint8_t, platform::NOTIFYICONDATA_SIZE>;
    Wire toWire() const;
    static NOTIFYICONDATA fromWire(const Wire& bytes);
    bool operator==(const NOTIFYICONDATA&) const = default;
};

// Assigning to the 64-character tip: the text and one NUL, padded with
// spaces, or cut to its first 64 characters.
std::string TipField(std::string_view text);

class SysTrayCls {
public:
    platform::Boolean bRunningInTray() const { return m_bRunningInTray; }
    void ShowIcon(platform::Form& SysTrayForm);
    void RemoveIcon(platform::Form& SysTrayForm);
    void ChangeIcon(platform::Form& SysTrayForm, platform::PictureBox& picNewIcon);
    void ChangeToolTip(platform::Form& SysTrayForm, std::string_view strNewTip);
    void bRunningInTray(platform::Boolean value) { m_bRunningInTray = value; }

    const NOTIFYICONDATA& Data() const { return TrayData; }

private:
    void Notify(std::uint32_t message);

    platform::Boolean m_bRunningInTray = platform::False;
    NOTIFYICONDATA TrayData;
};
