// The program's entry hands the start-up form to the run time, which loads
// it, shows it, and runs the message loop until the program ends.
#pragma once

#include "form.h"

#include <string_view>

namespace platform {

int Run(int argc, char** argv, DefaultInstanceBase& startup);

// The name the program was started by, for its messages.
std::string_view ProgramName(int argc, char** argv);

} // namespace platform
