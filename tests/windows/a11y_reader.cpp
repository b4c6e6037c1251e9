// A screen reader's first steps, for the tests of mirvale.exe under Wine:
// from another process, as a reader is one, it takes the object of a
// program window's client area through Active Accessibility and prints what
// the object says of itself and of each child, as one JSON object; or it
// does a child's default action.
//
//   a11y_reader.exe CAPTION            {"role": 61, "name": ..., "value": ..., "children": [...]}
//   a11y_reader.exe CAPTION press N    the default action of child N (from 1)
//   a11y_reader.exe --foreground       {"class": ..., "caption": ...} of the window
//                                      that has the keyboard, as the system says
//   a11y_reader.exe --listen           each object that takes the focus, as the
//                                      system tells it, one JSON object a line:
//                                      {"role": 61, "name": ..., "value": ...}
//
// The window is the program's by its class; the exit status is 0 when the
// object answered.
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string utf8(const wchar_t* text)
{
    if (!text)
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n > 0 ? n - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

std::string json(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string text(IAccessible& object, long id, HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*))
{
    VARIANT child{};
    child.vt = VT_I4;
    child.lVal = id;
    BSTR value = nullptr;
    (object.*get)(child, &value);
    const std::string out = utf8(value);
    SysFreeString(value);
    return out;
}

std::string describe(IAccessible& object, long id)
{
    VARIANT child{};
    child.vt = VT_I4;
    child.lVal = id;
    VARIANT role{};
    object.get_accRole(child, &role);
    long left = 0, top = 0, width = 0, height = 0;
    object.accLocation(&left, &top, &width, &height, child);
    return "{\"role\": " + std::to_string(role.vt == VT_I4 ? role.lVal : -1) +
           ", \"name\": " + json(text(object, id, &IAccessible::get_accName)) +
           ", \"value\": " + json(text(object, id, &IAccessible::get_accValue)) + ", \"place\": [" +
           std::to_string(left) + ", " + std::to_string(top) + ", " + std::to_string(width) + ", " +
           std::to_string(height) + "]";
}

// The object a focus event names, as a reader reads it at once.
void CALLBACK focused(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    IAccessible* accessible = nullptr;
    VARIANT id{};
    if (AccessibleObjectFromEvent(window, DWORD(object), DWORD(child), &accessible, &id) != S_OK || !accessible)
        return;
    std::printf("%s}\n", describe(*accessible, id.vt == VT_I4 ? id.lVal : CHILDID_SELF).c_str());
    std::fflush(stdout);
    accessible->Release();
}

// Listens, as a screen reader does, out of the programs' processes, until
// the test ends it.
int listen()
{
    if (!SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, focused, 0, 0, WINEVENT_OUTOFCONTEXT))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    CoInitialize(nullptr);
    if (std::string(argv[1]) == "--listen")
        return listen();
    if (std::string(argv[1]) == "--foreground") {
        const HWND foreground = GetForegroundWindow();
        wchar_t name[256] = L"", caption[256] = L"";
        GetClassNameW(foreground, name, 256);
        GetWindowTextW(foreground, caption, 256);
        std::printf("{\"class\": %s, \"caption\": %s}\n", json(utf8(name)).c_str(), json(utf8(caption)).c_str());
        return 0;
    }
    const std::wstring caption(argv[1], argv[1] + std::strlen(argv[1]));
    const HWND window = FindWindowW(L"MirvaleForm", caption.c_str());
    IAccessible* object = nullptr;
    if (!window || AccessibleObjectFromWindow(window, DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                              reinterpret_cast<void**>(&object)) != S_OK)
        return 1;
    int status = 0;
    if (argc >= 4 && std::string(argv[2]) == "press") {
        VARIANT child{};
        child.vt = VT_I4;
        child.lVal = std::atol(argv[3]);
        status = object->accDoDefaultAction(child) == S_OK ? 0 : 1;
    } else {
        long count = 0;
        object->get_accChildCount(&count);
        std::string out = describe(*object, CHILDID_SELF) + ", \"children\": [";
        for (long id = 1; id <= count; ++id)
            out += (id > 1 ? ", " : "") + describe(*object, id) + "}";
        std::printf("%s]}\n", out.c_str());
    }
    object->Release();
    CoUninitialize();
    return status;
}
