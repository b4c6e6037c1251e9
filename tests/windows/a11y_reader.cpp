// A screen reader's first steps, for the tests of mirvale.exe under Wine:
// from another process, as a reader is one, it takes the object of a
// program window's client area through Active Accessibility and prints what
// the object says of itself and of each child, as one JSON object; or it
// does a child's default action.
//
//   a11y_reader.exe CAPTION            {"role": 61, "name": ..., "value": ..., "children": [...]}
//   a11y_reader.exe CAPTION press N    the default action of child N (from 1)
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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    CoInitialize(nullptr);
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
