#include "accessible.h"

#include <oleacc.h>

#include "../seam/runtime.h"
#include "window.h"

#include <cmath>
#include <map>
#include <string>

namespace platform::win32 {

namespace {

// What accessibility takes from the system's libraries. They are loaded
// from the system's own folder, never from beside the program or the
// current folder, and only when first asked for.
struct Libraries {
    LRESULT(WINAPI* lresultFromObject)(REFIID, WPARAM, LPUNKNOWN) = nullptr;
    HRESULT(WINAPI* createStdAccessibleObject)(HWND, LONG, REFIID, void**) = nullptr;
    HRESULT(WINAPI* accessibleObjectFromWindow)(HWND, DWORD, REFIID, void**) = nullptr;
    BSTR(WINAPI* sysAllocString)(const OLECHAR*) = nullptr;
    HRESULT(WINAPI* coInitializeEx)(LPVOID, DWORD) = nullptr;
    HRESULT(WINAPI* coDisconnectObject)(LPUNKNOWN, DWORD) = nullptr;

    bool complete() const
    {
        return lresultFromObject && createStdAccessibleObject && accessibleObjectFromWindow && sysAllocString &&
               coInitializeEx && coDisconnectObject;
    }
};

HMODULE systemLibrary(const wchar_t* name)
{
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (!length || length >= MAX_PATH)
        return nullptr;
    return LoadLibraryW((std::wstring(folder, length) + L"\\" + name).c_str());
}

template <typename F>
void resolve(HMODULE library, const char* name, F& function)
{
    const FARPROC found = library ? GetProcAddress(library, name) : nullptr;
    function = reinterpret_cast<F>(reinterpret_cast<void (*)()>(found));
}

const Libraries* loaded = nullptr; // once asked for

const Libraries& libraries()
{
    static const Libraries all = [] {
        Libraries l;
        const HMODULE oleacc = systemLibrary(L"oleacc.dll");
        const HMODULE oleaut = systemLibrary(L"oleaut32.dll");
        const HMODULE ole = systemLibrary(L"ole32.dll");
        resolve(oleacc, "LresultFromObject", l.lresultFromObject);
        resolve(oleacc, "CreateStdAccessibleObject", l.createStdAccessibleObject);
        resolve(oleacc, "AccessibleObjectFromWindow", l.accessibleObjectFromWindow);
        resolve(oleaut, "SysAllocString", l.sysAllocString);
        resolve(ole, "CoInitializeEx", l.coInitializeEx);
        resolve(ole, "CoDisconnectObject", l.coDisconnectObject);
        // The thread that answers is the windows' own: an apartment of
        // its own, whose calls come through its message loop.
        if (l.complete())
            l.coInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        return l;
    }();
    loaded = &all;
    return all;
}

LONG roleOf(AccessibleRole role)
{
    switch (role) {
    case AccessibleRole::Dialog:
        return ROLE_SYSTEM_DIALOG;
    case AccessibleRole::Clock:
        return ROLE_SYSTEM_CLOCK;
    case AccessibleRole::StaticText:
        return ROLE_SYSTEM_STATICTEXT;
    case AccessibleRole::Graphic:
        return ROLE_SYSTEM_GRAPHIC;
    case AccessibleRole::PushButton:
        return ROLE_SYSTEM_PUSHBUTTON;
    case AccessibleRole::Default:
    case AccessibleRole::Window:
        break;
    }
    return ROLE_SYSTEM_CLIENT;
}

HRESULT text(const std::string& value, BSTR* out)
{
    *out = libraries().sysAllocString(widen(value).c_str());
    return *out ? S_OK : E_OUTOFMEMORY;
}

void setChild(VARIANT* out, long id)
{
    out->vt = VT_I4;
    out->lVal = id;
}

void setObject(VARIANT* out, IDispatch* object)
{
    out->vt = VT_DISPATCH;
    out->pdispVal = object;
}

// The object of a window's client area. Its children are numbered from 1
// in reading order; a push button is the system's own object.
class WindowAccessible final : public IAccessible {
public:
    explicit WindowAccessible(FormWindow& window) : window_(&window) {}
    void disconnect() { window_ = nullptr; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) || riid == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&references_);
        if (!left)
            delete this;
        return ULONG(left);
    }

    // IDispatch: clients call IAccessible itself; there is no type library.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override
    {
        if (!parent)
            return E_POINTER;
        *parent = nullptr;
        if (gone())
            return RPC_E_DISCONNECTED;
        return libraries().createStdAccessibleObject(window_->hwnd(), OBJID_WINDOW, __uuidof(IDispatch),
                                                     reinterpret_cast<void**>(parent));
    }

    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        if (gone())
            return RPC_E_DISCONNECTED;
        *count = long(tree().children.size());
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        const Found f = find(child);
        if (f.result != S_OK)
            return f.result;
        if (!f.node)
            return E_INVALIDARG;
        if (!f.node->button)
            return S_FALSE; // painted, so no object of its own: it is asked about through this one
        return buttonObject(*f.node->button, object);
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        return textOf(child, name, S_FALSE, [](const Found& f) { return f.node ? f.node->name : f.tree.window.name; });
    }

    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        return textOf(child, value, DISP_E_MEMBERNOTFOUND,
                      [](const Found& f) { return f.node ? f.node->value : f.tree.window.value; });
    }

    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT, BSTR* description) override { return none(description); }

    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        return numberOf(child, role, [](const Found& f) { return roleOf(f.node ? f.node->role : f.tree.window.role); });
    }

    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        return numberOf(child, state, [this](const Found& f) { return stateOf(f.node); });
    }

    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override { return none(help); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override
    {
        if (file)
            *file = nullptr;
        if (topic)
            *topic = 0;
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override { return none(shortcut); }

    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override
    {
        if (!focus)
            return E_POINTER;
        focus->vt = VT_EMPTY;
        if (gone())
            return RPC_E_DISCONNECTED;
        const HWND focused = GetFocus();
        if (focused == window_->hwnd()) {
            setChild(focus, CHILDID_SELF);
            return S_OK;
        }
        for (const accessible::Node& node : tree().children) {
            IDispatch* object = nullptr;
            if (node.button && window_->buttonOf(*node.button) == focused &&
                buttonObject(*node.button, &object) == S_OK) {
                setObject(focus, object);
                return S_OK;
            }
        }
        return S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override
    {
        if (!selection)
            return E_POINTER;
        selection->vt = VT_EMPTY;
        return gone() ? RPC_E_DISCONNECTED : S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        return textOf(child, action, DISP_E_MEMBERNOTFOUND,
                      [](const Found& f) { return std::string(f.node && f.node->button ? "Press" : ""); });
    }

    HRESULT STDMETHODCALLTYPE accSelect(long, VARIANT) override { return gone() ? RPC_E_DISCONNECTED : S_FALSE; }

    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override
    {
        if (!left || !top || !width || !height)
            return E_POINTER;
        *left = *top = *width = *height = 0;
        const Found f = find(child);
        if (f.result != S_OK)
            return f.result;
        const Rect& place = f.node ? f.node->place : f.tree.window.place;
        const double s = window_->scale();
        POINT at{LONG(std::lround(place.left * s)), LONG(std::lround(place.top * s))};
        ClientToScreen(window_->hwnd(), &at);
        *left = at.x;
        *top = at.y;
        *width = std::lround(place.width() * s);
        *height = std::lround(place.height() * s);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override
    {
        if (!end)
            return E_POINTER;
        end->vt = VT_EMPTY;
        const Found f = find(start);
        if (f.result != S_OK)
            return f.result;
        const long count = long(f.tree.children.size());
        long to = 0;
        if (!f.node) {
            if (direction == NAVDIR_FIRSTCHILD)
                to = 1;
            else if (direction == NAVDIR_LASTCHILD)
                to = count;
            else
                return S_FALSE; // among the window's siblings: the system's own object answers for those
        } else if (direction == NAVDIR_NEXT || direction == NAVDIR_DOWN || direction == NAVDIR_RIGHT) {
            to = f.id + 1;
        } else if (direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP || direction == NAVDIR_LEFT) {
            to = f.id - 1;
        }
        if (to < 1 || to > count)
            return S_FALSE;
        return childAt(f.tree, to, end);
    }

    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override
    {
        if (!hit)
            return E_POINTER;
        hit->vt = VT_EMPTY;
        if (gone())
            return RPC_E_DISCONNECTED;
        POINT at{x, y};
        ScreenToClient(window_->hwnd(), &at);
        RECT client;
        GetClientRect(window_->hwnd(), &client);
        if (!PtInRect(&client, at))
            return S_FALSE;
        const double s = window_->scale();
        const int px = int(std::floor(at.x / s)), py = int(std::floor(at.y / s));
        const accessible::Tree t = tree();
        for (std::size_t i = 0; i < t.children.size(); ++i)
            if (t.children[i].place.contains(px, py))
                return childAt(t, long(i) + 1, hit);
        setChild(hit, CHILDID_SELF);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        const Found f = find(child);
        if (f.result != S_OK)
            return f.result;
        if (!f.node || !f.node->button)
            return DISP_E_MEMBERNOTFOUND;
        // Pressed once the caller has its answer, as a click would be.
        PostMessageW(window_->buttonOf(*f.node->button), BM_CLICK, 0, 0);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    ~WindowAccessible() = default;

    struct Found {
        HRESULT result = S_OK;
        accessible::Tree tree;
        const accessible::Node* node = nullptr; // nullptr: the window itself
        long id = CHILDID_SELF;
    };

    bool gone() const { return !window_ || window_->closed(); }
    accessible::Tree tree() const { return accessible::Describe(window_->form()); }

    Found find(const VARIANT& child) const
    {
        Found f;
        if (gone()) {
            f.result = RPC_E_DISCONNECTED;
            return f;
        }
        if (child.vt != VT_I4) {
            f.result = E_INVALIDARG;
            return f;
        }
        f.tree = tree();
        f.id = child.lVal;
        if (f.id == CHILDID_SELF)
            return f;
        if (f.id < 1 || f.id > long(f.tree.children.size())) {
            f.result = E_INVALIDARG;
            return f;
        }
        f.node = &f.tree.children[std::size_t(f.id - 1)];
        return f;
    }

    // A text of the object or of a child, as pick says it; where it says
    // nothing, the answer is empty.
    template <typename Pick>
    HRESULT textOf(const VARIANT& child, BSTR* out, HRESULT empty, Pick pick) const
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        const Found f = find(child);
        if (f.result != S_OK)
            return f.result;
        const std::string said = pick(f);
        return said.empty() ? empty : text(said, out);
    }

    // A number of the object or of a child (its role, its state), as pick
    // says it.
    template <typename Pick>
    HRESULT numberOf(const VARIANT& child, VARIANT* out, Pick pick) const
    {
        if (!out)
            return E_POINTER;
        out->vt = VT_EMPTY;
        const Found f = find(child);
        if (f.result != S_OK)
            return f.result;
        setChild(out, pick(f));
        return S_OK;
    }

    long stateOf(const accessible::Node* node) const
    {
        const HWND hwnd = window_->hwnd();
        long s = IsWindowVisible(hwnd) ? 0 : STATE_SYSTEM_INVISIBLE;
        if (!node) {
            s |= STATE_SYSTEM_FOCUSABLE;
            if (GetFocus() == hwnd)
                s |= STATE_SYSTEM_FOCUSED;
        } else if (node->button) {
            s |= STATE_SYSTEM_FOCUSABLE;
            if (GetFocus() == window_->buttonOf(*node->button))
                s |= STATE_SYSTEM_FOCUSED;
            if (window_->isDefault(*node->button))
                s |= STATE_SYSTEM_DEFAULT;
        } else {
            s |= STATE_SYSTEM_READONLY;
        }
        return s;
    }

    HRESULT buttonObject(const CommandButton& button, IDispatch** object) const
    {
        const HWND native = window_->buttonOf(button);
        if (!native)
            return S_FALSE;
        return libraries().accessibleObjectFromWindow(native, DWORD(OBJID_WINDOW), __uuidof(IDispatch),
                                                      reinterpret_cast<void**>(object));
    }

    // A child as a client takes it: the system's own object for a push
    // button, its number for the rest.
    HRESULT childAt(const accessible::Tree& t, long id, VARIANT* out) const
    {
        const accessible::Node& node = t.children[std::size_t(id - 1)];
        IDispatch* object = nullptr;
        if (node.button && buttonObject(*node.button, &object) == S_OK && object) {
            setObject(out, object);
            return S_OK;
        }
        setChild(out, id);
        return S_OK;
    }

    HRESULT none(BSTR* out) const
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return gone() ? RPC_E_DISCONNECTED : DISP_E_MEMBERNOTFOUND;
    }

    FormWindow* window_;
    LONG references_ = 1;
};

std::map<const FormWindow*, WindowAccessible*>& objects()
{
    static std::map<const FormWindow*, WindowAccessible*> all;
    return all;
}

} // namespace

std::optional<LRESULT> answerGetObject(FormWindow& window, WPARAM wParam, LPARAM lParam)
{
    // Cast to 32 bits first: on 64-bit Windows, lParam may come sign-extended or not.
    if (LONG(DWORD(lParam)) != OBJID_CLIENT || window.closed())
        return std::nullopt;
    const Libraries& l = libraries();
    if (!l.complete())
        return std::nullopt;
    WindowAccessible*& object = objects()[&window];
    if (!object)
        object = new WindowAccessible(window);
    return l.lresultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(object));
}

void accessibleShown(FormWindow& window)
{
    if (accessible::RoleOf(window.form()) == AccessibleRole::Dialog)
        NotifyWinEvent(EVENT_SYSTEM_DIALOGSTART, window.hwnd(), OBJID_WINDOW, CHILDID_SELF);
}

void accessibleGone(FormWindow& window)
{
    if (accessible::RoleOf(window.form()) == AccessibleRole::Dialog)
        NotifyWinEvent(EVENT_SYSTEM_DIALOGEND, window.hwnd(), OBJID_WINDOW, CHILDID_SELF);
    auto it = objects().find(&window);
    if (it == objects().end())
        return;
    WindowAccessible* object = it->second;
    objects().erase(it);
    object->disconnect();
    // Clients that still hold it are let go of by COM, and told it has gone.
    libraries().coDisconnectObject(static_cast<IAccessible*>(object), 0);
    object->Release();
}

// Windows tells a screen reader that a window took the keyboard; Wine does
// only where the keyboard came from another window of the same thread, so
// a clock that takes it from another program, or from no window, is told
// here.
void FormWindow::keyboardCame(HWND from)
{
    if (!from && underWine())
        NotifyWinEvent(EVENT_OBJECT_FOCUS, hwnd_, OBJID_CLIENT, CHILDID_SELF);
}

void FormWindow::accessibleValueChanged()
{
    if (!closed_ && objects().count(this))
        NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, hwnd_, OBJID_CLIENT, CHILDID_SELF);
}

} // namespace platform::win32

namespace platform::backend {

bool assistiveTechnologyListening()
{
    return win32::loaded != nullptr;
}

std::string shortTime(int hour, int minute)
{
    SYSTEMTIME at{};
    at.wYear = 2000;
    at.wMonth = 1;
    at.wDay = 1;
    at.wHour = WORD(hour);
    at.wMinute = WORD(minute);
    wchar_t text[64];
    return GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, TIME_NOSECONDS, &at, nullptr, text, 64) ? win32::narrow(text)
                                                                                             : std::string();
}

} // namespace platform::backend
