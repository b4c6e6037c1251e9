#include "ending.h"

#include "backend.h"

namespace platform {

namespace {
bool ended = false;
std::optional<std::string> failure; // why the run time could not go on
} // namespace

void End()
{
    if (ended)
        return;
    ended = true;
    backend::quit();
}

bool Ended()
{
    return ended;
}

void Fail(const std::string& why)
{
    if (!failure && !ended)
        failure = why;
    End();
}

const std::optional<std::string>& Failure()
{
    return failure;
}

void BeginAgain()
{
    ended = false;
    failure.reset();
}

} // namespace platform
