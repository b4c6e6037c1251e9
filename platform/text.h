// Text in the ANSI code page, taken as Windows-1252, for the records that
// carry it to system calls.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string ToAnsi(std::string_view utf8); // unmappable characters become '?'
std::string FromAnsi(std::string_view ansi); // up to the first NUL

} // namespace platform
