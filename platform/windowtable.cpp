#include "windowtable.h"

#include "handles.h"
#include "seam/runtime.h"

namespace platform {

namespace {

HandleTable<Form*>& windows()
{
    static HandleTable<Form*> table(0x00010010);
    return table;
}

void (*goingWatcher)(Handle) = nullptr;

} // namespace

Handle AddWindow(Form& form)
{
    return windows().add(&form);
}

void RemoveWindow(Handle hWnd)
{
    windows().remove(hWnd);
}

Form* FormOf(Handle hWnd)
{
    Form** f = windows().find(hWnd);
    return f ? *f : nullptr;
}

std::vector<Form*> LoadedForms()
{
    std::vector<Form*> out;
    windows().forEach([&out](Handle, Form* form) { out.push_back(form); });
    return out;
}

void ForEachLoadedForm(void (*each)(Form& form))
{
    windows().forEach([each](Handle, Form* form) { each(*form); });
}

void WatchWindowsGoing(void (*watcher)(Handle hWnd))
{
    goingWatcher = watcher;
}

void WindowGoing(Handle hWnd)
{
    if (goingWatcher)
        goingWatcher(hWnd);
}

} // namespace platform
