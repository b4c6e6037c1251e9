// The program's run as the run time carries it out: the start-up form
// loaded, then shown, the loop until the program ends, every form let go.
#include "fixture.h"

#include "platform/application.h"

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

} // namespace
