// The numbers of the system's window messages that the run time and the
// program share: the mouse messages a window receives, the key-state flags
// they carry, and the notification-area record's messages and flags.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Window messages
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200; // 512
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201; // 513
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202; // 514
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203; // 515
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204; // 516
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205; // 517
inline constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206; // 518
inline constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207; // 519
inline constexpr std::uint32_t WM_MBUTTONUP = 0x0208; // 520
inline constexpr std::uint32_t WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr std::uint32_t HTCAPTION = 2;

// Key state flags in the wParam of mouse messages
inline constexpr std::uint32_t MK_LBUTTON = 0x0001;
inline constexpr std::uint32_t MK_RBUTTON = 0x0002;
inline constexpr std::uint32_t MK_SHIFT = 0x0004;
inline constexpr std::uint32_t MK_CONTROL = 0x0008;
inline constexpr std::uint32_t MK_MBUTTON = 0x0010;

// Notification-area icon
inline constexpr std::uint32_t NIM_ADD = 0;
inline constexpr std::uint32_t NIM_MODIFY = 1;
inline constexpr std::uint32_t NIM_DELETE = 2;
inline constexpr std::uint32_t NIF_MESSAGE = 1;
inline constexpr std::uint32_t NIF_ICON = 2;
inline constexpr std::uint32_t NIF_TIP = 4;
inline constexpr std::size_t NOTIFYICONDATA_SIZE = 88;

} // namespace platform
