#include "application.h"

#include "backend.h"
#include "events.h"
#include "mirvale_version.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

std::string_view ProgramName(int argc, char** argv)
{
    if (argc < 1 || !argv[0] || !*argv[0])
        return "mirvale";
    const std::string_view path = argv[0];
    return path.substr(path.find_last_of("/\\") + 1);
}

namespace {

std::string usage(std::string_view program)
{
    std::string text = "Usage: " + std::string(program) + " [--version | --help]\n" +
                       "The Velkor Clock: a small round analog clock for the desktop.\n"
                       "It takes no options of its own but these, and ignores any other argument:\n"
                       "  --version   print the version and exit\n"
                       "  -h, --help  print this help and exit\n";
    text += backend::commandLineHelp();
    return text;
}

// Standard output may be a full disk or a closed pipe: what was not
// written, or not flushed, is an error, as it is for any command.
int answer(std::string_view program, const std::string& text)
{
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (std::fflush(stdout) == 0 && written && !std::ferror(stdout))
        return 0;
    const int error = errno;
    std::fprintf(stderr, "%.*s: write error: %s\n", static_cast<int>(program.size()), program.data(),
                 std::strerror(error));
    return 1;
}

// The program's name in the session, as its desktop entry has it.
const std::string SessionName = std::string("org.mirvale.") + ProductName;

// Started again while it runs: the start-up form comes back and forward, as
// a double click on its tray icon brings it, from wherever the window
// system put it.
void ComeForward(DefaultInstanceBase& startup)
{
    Form* form = startup.loadedForm();
    if (!form || Ended())
        return;
    form->WindowState = WindowNormal;
    form->Show();
}

} // namespace

int Run(int argc, char** argv, DefaultInstanceBase& startup)
{
    // The program takes no command line and ignores what it is given, with
    // two exceptions, which answer before any window system is touched, so
    // they work without a display.
    const std::string_view program = ProgramName(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--version")
            return answer(program, std::string(ProductName) + " " + ProductVersion + "\n");
        if (arg == "--help" || arg == "-h")
            return answer(program, usage(program));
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
        std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(), failed->c_str());
        return 1;
    }

    // One program a session: a second start hands over to the first and
    // ends, with nothing loaded and nothing shown.
    const auto startedAgain = [&startup] { ComeForward(startup); };
    if (backend::claimSession(SessionName, startedAgain) == backend::SessionClaim::Taken) {
        backend::finish();
        return 0;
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
