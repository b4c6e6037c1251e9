#include "application.h"

#include "backend.h"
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
