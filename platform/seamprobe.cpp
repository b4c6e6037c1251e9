// The probe of the test seams (probe.h): it keeps the call log, gives the
// time a test fixed, and chooses at popup menus for the user. It is the run
// time's probe while a test uses any of them, so that otherwise the run
// time, and what a benchmark measures of it, runs as in the program.
#include "calllog.h"
#include "probe.h"
#include "testing.h"

namespace platform {

namespace {

bool on = false;
std::function<void(const Call&)> watcher;

std::vector<Call>& log()
{
    static std::vector<Call> calls;
    return calls;
}

class SeamProbe final : public Probe {
public:
    void called(const char* name, std::span<const std::int64_t> args, std::span<const std::uint8_t> record,
                std::int64_t result) override
    {
        if (!on)
            return;
        Call call{name, {args.begin(), args.end()}, {record.begin(), record.end()}, result};
        if (watcher)
            watcher(call);
        log().push_back(std::move(call));
    }
    void returned(std::int64_t result) override
    {
        if (on && !log().empty())
            log().back().result = result;
    }
    bool fixedTime(Date& date) override
    {
        if (fixed)
            date = *fixed;
        return fixed.has_value();
    }
    std::optional<Menu*> choose(Menu& menu) override
    {
        return chooser ? std::optional<Menu*>(chooser(menu)) : std::nullopt;
    }

    std::optional<Date> fixed;
    testing::MenuChooser chooser;
};

SeamProbe& seams()
{
    static SeamProbe seams;
    return seams;
}

void setProbe()
{
    SeamProbe& s = seams();
    probe = on || s.fixed || s.chooser ? &s : nullptr;
}

} // namespace

void CallLog::start()
{
    log().clear();
    on = true;
    setProbe();
}
void CallLog::stop()
{
    on = false;
    setProbe();
}
bool CallLog::recording()
{
    return on;
}
const std::vector<Call>& CallLog::calls()
{
    return log();
}
void CallLog::clear()
{
    log().clear();
}

std::vector<Call> CallLog::named(const std::string& name)
{
    std::vector<Call> out;
    for (const Call& c : log())
        if (c.name == name)
            out.push_back(c);
    return out;
}

void CallLog::watch(std::function<void(const Call&)> w)
{
    watcher = std::move(w);
}

void testing::FixClock(std::optional<Date> date)
{
    seams().fixed = date;
    setProbe();
}

void testing::SetMenuChooser(MenuChooser chooser)
{
    seams().chooser = std::move(chooser);
    setProbe();
}

} // namespace platform
