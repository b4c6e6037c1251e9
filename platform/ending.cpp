#include "ending.h"

#include "seam/backend.h"
#include "seam/runtime.h"

namespace platform {

Ending ending;

void End()
{
    if (ending.ended)
        return;
    ending.ended = true;
    backend::quit();
}

bool Ended()
{
    return ending.ended;
}

void Fail(const std::string& why)
{
    if (!ending.failure && !ending.ended)
        ending.failure = why;
    End();
}

const std::optional<std::string>& Failure()
{
    return ending.failure;
}

} // namespace platform
