#include "application.h"

#include "backend.h"

namespace platform {

int Run(int argc, char** argv, DefaultInstanceBase& startup)
{
    return backend::run(argc, argv, startup);
}

Picture LoadResPicture(std::string_view name)
{
    if (name.empty())
        return {};
    return backend::loadPicture(std::string(name));
}

} // namespace platform

#include "assets.h"

namespace platform {

std::span<const std::uint8_t> FindAsset(std::string_view name)
{
    for (const Asset& a : Assets())
        if (name == a.name)
            return {a.data, a.size};
    return {};
}

} // namespace platform
