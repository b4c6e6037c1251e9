#include "application.h"

#include "backend.h"
#include "events.h"
#include "mirvale_version.h"

#include <cstdio>
#include <string_view>

namespace platform {

int Run(int argc, char** argv, DefaultInstanceBase& startup)
{
    // The program takes no command line and ignores what it is given, with
    // one exception: --version answers before any window system is
    // touched, so it works without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--version") {
            std::printf("%s %s\n", ProductName, ProductVersion);
            return 0;
        }
    }

    // The system or the session asking the program to close closes the
    // start-up form as the window manager's close box does, so its Unload
    // event runs; before it is loaded, the loop just ends.
    const auto closeRequested = [&startup] {
        if (Form* form = startup.loadedForm())
            events::Close(*form);
        else
            backend::quit();
    };
    if (const auto failed = backend::open(argc, argv, closeRequested)) {
        std::fprintf(stderr, "%s\n", failed->c_str());
        return 1;
    }

    // The start-up form is loaded, and shown when its Load event returns.
    Form& form = startup.form();
    if (!Ended())
        form.Show();
    const int status = Ended() ? 0 : backend::loop();

    // Forms go while the window system is still there.
    for (DefaultInstanceBase* instance : DefaultInstanceBase::all())
        instance->release();
    DeleteUnloaded();
    backend::finish();
    return status;
}

} // namespace platform
