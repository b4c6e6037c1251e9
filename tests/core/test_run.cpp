// The program's run as the run time carries it out: the start-up form
// loaded, then shown, the loop until the program ends, every form let go.
#include "fixture.h"

#include "platform/application.h"
#include "platform/seam/runtime.h"
#include "platform/null/testing.h"

using namespace platform;

namespace {

std::vector<std::string> steps;

class StartForm : public Form {
public:
    StartForm() : Form(FormDesign{.Caption = "start"}), Timer1(*this, Timer::Design{.Interval = 1, .Enabled = True})
    {
        Timer1.OnTimer = [this] {
            steps.push_back(Visible() == True ? "tick, shown" : "tick, hidden");
            Unload(*this);
        };
    }
    void Form_Load() override { steps.push_back(Visible() == True ? "load, shown" : "load, hidden"); }
    void Form_Unload(Integer&) override
    {
        steps.push_back("unload");
        End();
    }
    Timer Timer1;
};

DefaultInstance<StartForm> frmStart;

TEST_F(RunTimeTest, RunLoadsTheStartUpFormShowsItAndEndsWithIt)
{
    steps.clear();
    char name[] = "mirvale";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(platform::Run(1, argv, frmStart), 0);
    EXPECT_EQ(steps, (std::vector<std::string>{"load, hidden", "tick, shown", "unload"}));
    EXPECT_FALSE(frmStart.IsLoaded()) << "let go at the end of the run";
}

TEST_F(RunTimeTest, VersionAnswersWithoutLoadingAnything)
{
    steps.clear();
    char name[] = "mirvale", version[] = "--version", other[] = "-x";
    char* argv[] = {name, other, version, nullptr};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(platform::Run(3, argv, frmStart), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Mirvale 1.0.0\n");
    EXPECT_TRUE(steps.empty());
    EXPECT_FALSE(frmStart.IsLoaded());
}

TEST_F(RunTimeTest, HelpAnswersWithoutLoadingAnything)
{
    for (std::string option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        steps.clear();
        char name[] = "/usr/bin/mirvale", other[] = "--no-such-option";
        char* argv[] = {name, other, option.data(), nullptr};
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(platform::Run(3, argv, frmStart), 0);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind("Usage: mirvale [--version | --help]\n", 0), 0u) << out;
        EXPECT_NE(out.find("--version"), std::string::npos);
        EXPECT_TRUE(steps.empty());
        EXPECT_FALSE(frmStart.IsLoaded());
    }
}

// A start the window system refuses, before the program has a window (no
// display) or as it makes its first (no window): the run ends with status
// 1 and the system's reason in one line, and nothing was loaded or kept.
TEST_F(RunTimeTest, AStartTheWindowSystemRefusesSaysWhyInOneLineWithStatusOne)
{
    struct Case {
        const char* what;
        void (*refuse)(std::optional<std::string> why);
        const char* why;
        const char* program;
    };
    const Case cases[] = {
        {"the backend cannot start", platform::testing::FailOpen, "cannot open display :249: no X server answers there",
         "mirvale"},
        {"the system makes no window", platform::testing::FailWindows, "cannot make a window: out of memory",
         "C:\\Programs\\Mirvale\\mirvale.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        steps.clear();
        // Pictures once loaded are kept for the process, an earlier test's too.
        const platform::testing::HandleTables nothing{.pictures = platform::testing::Handles().pictures};
        c.refuse(c.why);
        std::string program = c.program;
        char* argv[] = {program.data(), nullptr};
        ::testing::internal::CaptureStderr();
        const int status = platform::Run(1, argv, frmStart);
        const std::string err = ::testing::internal::GetCapturedStderr();
        c.refuse(std::nullopt);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(err, std::string("mirvale: ") + c.why + "\n");
        EXPECT_TRUE(steps.empty()) << "no Load event without a window";
        EXPECT_FALSE(frmStart.IsLoaded());
        EXPECT_EQ(platform::testing::Handles(), nothing);
    }
}

TEST(ProgramName, IsTheFileNameWithoutItsFolderOrWindowsExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/mirvale", "mirvale"}, {"mirvale", "mirvale"}, {"C:\\Mirvale\\mirvale.exe", "mirvale"},
        {"MIRVALE.EXE", "MIRVALE"},      {".exe", ".exe"},       {"", "mirvale"},
    };
    for (const auto& [path, name] : cases) {
        char* argv[] = {const_cast<char*>(path), nullptr};
        EXPECT_EQ(platform::ProgramName(1, argv), name) << path;
    }
}

// One program a session: a start while another holds the session ends at
// once with status 0, before anything is loaded, or where the other does
// not answer, says so in one line and ends with status 1; --version and
// --help answer without asking the session at all.
TEST_F(RunTimeTest, AStartWhileAnotherRunsEndsWithStatusZeroAndLoadsNothing)
{
    struct Case {
        std::vector<std::string> args;
        bool holderAnswers;
        int claims;
        int status;
        std::string out, err;
    };
    const Case cases[] = {
        {{"mirvale"}, true, 1, 0, "", ""},
        {{"mirvale"}, false, 1, 1, "", "mirvale: another clock holds this session and does not answer\n"},
        {{"mirvale", "--version"}, true, 0, 0, "Mirvale 1.0.0\n", ""},
        {{"mirvale", "-h"}, false, 0, 0, "Usage: mirvale", ""},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.args.back() + (c.holderAnswers ? "" : ", the holder silent"));
        steps.clear();
        platform::testing::HoldSessionElsewhere(true, c.holderAnswers);
        std::vector<char*> argv;
        for (std::string& a : c.args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const int status = platform::Run(int(c.args.size()), argv.data(), frmStart);
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::string out = ::testing::internal::GetCapturedStdout();
        platform::testing::ResetEnded();
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(platform::testing::SessionClaims(), c.claims);
        EXPECT_EQ(out.substr(0, c.out.size()), c.out);
        EXPECT_TRUE(steps.empty());
        EXPECT_FALSE(frmStart.IsLoaded());
    }
    platform::testing::HoldSessionElsewhere(false);
}

// The program that holds the session, told of a later start, brings its
// start-up form back from minimised and forward, and carries on.
class MinimisedForm : public Form {
public:
    MinimisedForm()
        : Form(FormDesign{.Caption = "minimised", .BorderStyle = 0, .ShowInTaskbar = false}),
          Timer1(*this, Timer::Design{.Interval = 1, .Enabled = True})
    {
        Timer1.OnTimer = [this] {
            if (ticks++ == 0) {
                steps.push_back(platform::testing::ActiveForm() == this ? "active" : "not active");
                platform::testing::StartAgain();
                return;
            }
            steps.push_back(WindowState == WindowNormal && platform::testing::NativeWindowState(*this) == WindowNormal
                                ? "normal"
                                : "minimised");
            steps.push_back(platform::testing::ActiveForm() == this ? "active" : "not active");
            End();
        };
    }
    void Form_Load() override { WindowState = WindowMinimized; }
    Timer Timer1;
    int ticks = 0;
};

DefaultInstance<MinimisedForm> frmMinimised;

TEST_F(RunTimeTest, ALaterStartBringsTheStartUpFormBackAndForward)
{
    steps.clear();
    platform::testing::HoldSessionElsewhere(false);
    char name[] = "mirvale";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(platform::Run(1, argv, frmMinimised), 0);
    EXPECT_EQ(platform::testing::SessionClaims(), 1);
    // A window of the desktop does not take the keyboard when it is first
    // shown; the later start hands it over, as a double click on the icon.
    EXPECT_EQ(steps, (std::vector<std::string>{"not active", "normal", "active"}));
}

} // namespace
