#include "application.h"

#include "events.h"
#include "formcore.h"
#include "mirvale_version.h"
#include "shell.h"
#include "seam/backend.h"
#include "seam/runtime.h"

#include <algorithm>
#include <cctype>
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
    std::string_view name = argv[0];
    name.remove_prefix(name.find_last_of("/\\") + 1);
    // On Windows, the name the user types: mirvale, not mirvale.exe.
    constexpr std::string_view exe = ".exe";
    if (name.size() > exe.size()) {
        const std::string_view end = name.substr(name.size() - exe.size());
        if (std::equal(end.begin(), end.end(), exe.begin(),
                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
            name.remove_suffix(exe.size());
    }
    return name;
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

// The name the user knows the clock by, for a box that tells it something.
constexpr char DisplayName[] = "Velkor Clock";

// One line on standard error, "program: why", or a box where there is none.
void complain(std::string_view program, const std::string& why)
{
    std::FILE* err = backend::standardStream(true);
    if (!err) {
        backend::showMessage(DisplayName, why, true);
        return;
    }
    std::fprintf(err, "%.*s: %s\n", static_cast<int>(program.size()), program.data(), why.c_str());
    std::fflush(err);
}

// Standard output may be a full disk or a closed pipe: what was not
// written, or not flushed, is an error, as it is for any command.
int answer(std::string_view program, const std::string& text)
{
    std::FILE* out = backend::standardStream(false);
    if (!out) {
        backend::showMessage(DisplayName, text, false);
        return 0;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (std::fflush(out) == 0 && written && !std::ferror(out))
        return 0;
    complain(program, std::string("write error: ") + std::strerror(errno));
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
        complain(program, *failed);
        return 1;
    }

    // One program a session: a second start hands over to the first and
    // ends, with nothing loaded and nothing shown; where the first does not
    // acknowledge it, the backend has said so, and the start fails.
    const auto startedAgain = [&startup] { ComeForward(startup); };
    if (backend::claimSession(SessionName, startedAgain) == backend::SessionClaim::Taken) {
        backend::finish();
        if (const auto& failed = Failure()) {
            complain(program, *failed);
            return 1;
        }
        return 0;
    }

    // The start-up form is loaded, and shown when its Load event returns.
    Form& form = startup.form();
    if (!Ended())
        form.Show();
    const int status = Ended() ? 0 : backend::loop();

    // Forms go while the window system is still there, and so do any icons
    // they left in the notification area.
    for (DefaultInstanceBase* instance : DefaultInstances())
        instance->release();
    DeleteUnloadedForms();
    shell::Icons().clear();
    backend::finish();
    // The window system could not give the program what it needs.
    if (const auto& failed = Failure()) {
        complain(program, *failed);
        return 1;
    }
    return status;
}

} // namespace platform
