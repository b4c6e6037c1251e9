#include "SysTrayCls.h"

#include "platform/text.h"

using namespace platform;

namespace {

constexpr std::uint32_t TrayIconID = 1;
constexpr std::uint32_t AllFields = NIF_MESSAGE | NIF_ICON | NIF_TIP;

void put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t get32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

NOTIFYICONDATA::Wire NOTIFYICONDATA::toWire() const
{
    Wire w{};
    put32(&w[0], cbSize);
    put32(&w[4], hWnd);
    put32(&w[8], uID);
    put32(&w[12], uFlags);
    put32(&w[16], uCallbackMessage);
    put32(&w[20], hIcon);
    for (std::size_t i = 0; i < 64 && i < szTip.size(); ++i)
        w[24 + i] = static_cast<std::uint8_t>(szTip[i]);
    return w;
}

NOTIFYICONDATA NOTIFYICONDATA::fromWire(const Wire& w)
{
    NOTIFYICONDATA d;
    d.cbSize = get32(&w[0]);
    d.hWnd = get32(&w[4]);
    d.uID = get32(&w[8]);
    d.uFlags = get32(&w[12]);
    d.uCallbackMessage = get32(&w[16]);
    d.hIcon = get32(&w[20]);
    d.szTip.assign(reinterpret_cast<const char*>(&w[24]), 64);
    return d;
}

std::string TipField(std::string_view text)
{
    std::string field = ToAnsi(text);
    field += '\0';
    field.resize(64, ' ');
    return field;
}

void SysTrayCls::Notify(std::uint32_t message)
{
    NOTIFYICONDATA::Wire wire = TrayData.toWire();
    Shell_NotifyIconA(message, wire.data());
    TrayData = NOTIFYICONDATA::fromWire(wire);
}

void SysTrayCls::ShowIcon(Form& SysTrayForm)
{
    TrayData.cbSize = NOTIFYICONDATA_SIZE;
    TrayData.hWnd = SysTrayForm.hWnd();
    TrayData.uID = TrayIconID;
    TrayData.uFlags = AllFields;
    // Mouse activity over the icon reaches the form as mouse moves.
    TrayData.uCallbackMessage = WM_MOUSEMOVE;
    TrayData.hIcon = SysTrayForm.Icon.Handle;
    TrayData.szTip = TipField(SysTrayForm.Caption.get());
    Notify(NIM_ADD);
    m_bRunningInTray = True;
}

void SysTrayCls::RemoveIcon(Form& SysTrayForm)
{
    TrayData.cbSize = NOTIFYICONDATA_SIZE;
    TrayData.hWnd = SysTrayForm.hWnd();
    TrayData.uID = TrayIconID;
    Notify(NIM_DELETE);
    // Without its icon a hidden form could not be reached again.
    if (SysTrayForm.Visible() == False)
        SysTrayForm.Show();
    m_bRunningInTray = False;
}

void SysTrayCls::ChangeIcon(Form& SysTrayForm, PictureBox& picNewIcon)
{
    if (m_bRunningInTray != True)
        return;
    TrayData.cbSize = NOTIFYICONDATA_SIZE;
    TrayData.hWnd = SysTrayForm.hWnd();
    TrayData.hIcon = picNewIcon.Picture.Handle;
    Notify(NIM_MODIFY);
}

void SysTrayCls::ChangeToolTip(Form& SysTrayForm, std::string_view strNewTip)
{
    if (m_bRunningInTray != True)
        return;
    TrayData.cbSize = NOTIFYICONDATA_SIZE;
    TrayData.hWnd = SysTrayForm.hWnd();
    TrayData.szTip = TipField(strNewTip);
    Notify(NIM_MODIFY);
}
