#include "calllog.h"

namespace platform {

namespace {
bool on = false;
std::function<void(const Call&)> watcher;
std::vector<Call>& log()
{
    static std::vector<Call> calls;
    return calls;
}
} // namespace

void CallLog::start()
{
    log().clear();
    on = true;
}
void CallLog::stop()
{
    on = false;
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

void CallLog::add(Call call)
{
    if (!on)
        return;
    if (watcher)
        watcher(call);
    log().push_back(std::move(call));
}

void CallLog::setLastResult(std::int64_t result)
{
    if (on && !log().empty())
        log().back().result = result;
}

} // namespace platform
