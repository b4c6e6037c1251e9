#include "reader.h"

#include <windows.h>
#include <oleacc.h>

#include <vector>

namespace reader {

namespace {

IAccessible* as(void* object)
{
    return static_cast<IAccessible*>(object);
}

VARIANT child(long id)
{
    VARIANT v{};
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

std::string narrow(BSTR text)
{
    if (!text)
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n > 0 ? n - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    SysFreeString(text);
    return out;
}

struct Event {
    DWORD event;
    HWND hwnd;
};
std::vector<Event> heard;
HWINEVENTHOOK hook = nullptr;

void CALLBACK hear(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG, LONG, DWORD, DWORD)
{
    heard.push_back({event, hwnd});
}

} // namespace

const unsigned ValueChanged = EVENT_OBJECT_VALUECHANGE, DialogStarted = EVENT_SYSTEM_DIALOGSTART,
               DialogEnded = EVENT_SYSTEM_DIALOGEND;
const long Disconnected = RPC_E_DISCONNECTED, NoObject = S_FALSE;

Object::Object(Window window)
{
    IAccessible* object = nullptr;
    if (AccessibleObjectFromWindow(reinterpret_cast<HWND>(window), DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&object)) == S_OK)
        object_ = object;
}

Object::~Object()
{
    if (object_)
        as(object_)->Release();
}

Object::Text Object::name(long id) const
{
    BSTR text = nullptr;
    const long result = as(object_)->get_accName(child(id), &text);
    return {result, narrow(text)};
}

Object::Text Object::value(long id) const
{
    BSTR text = nullptr;
    const long result = as(object_)->get_accValue(child(id), &text);
    return {result, narrow(text)};
}

long Object::childCount(long& count) const
{
    return as(object_)->get_accChildCount(&count);
}

Window Object::childWindow(long id, long& result) const
{
    IDispatch* own = nullptr;
    result = as(object_)->get_accChild(child(id), &own);
    if (!own)
        return 0;
    IAccessible* object = nullptr;
    HWND hwnd = nullptr;
    if (own->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&object)) == S_OK) {
        WindowFromAccessibleObject(object, &hwnd);
        object->Release();
    }
    own->Release();
    return reinterpret_cast<Window>(hwnd);
}

long Object::hitTest(Window window, int x, int y) const
{
    POINT at{x, y};
    ClientToScreen(reinterpret_cast<HWND>(window), &at);
    VARIANT found{};
    as(object_)->accHitTest(at.x, at.y, &found);
    if (found.vt == VT_DISPATCH && found.pdispVal)
        found.pdispVal->Release();
    return found.vt == VT_I4 ? found.lVal : -1;
}

void StartListening()
{
    heard.clear();
    hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, hear, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
}

void StopListening()
{
    if (hook)
        UnhookWinEvent(hook);
    hook = nullptr;
}

std::size_t Heard(unsigned event, Window window)
{
    std::size_t n = 0;
    for (const Event& e : heard)
        n += e.event == event && e.hwnd == reinterpret_cast<HWND>(window);
    return n;
}

Window ButtonOf(Window dialog)
{
    return reinterpret_cast<Window>(FindWindowExW(reinterpret_cast<HWND>(dialog), nullptr, L"BUTTON", nullptr));
}

} // namespace reader
