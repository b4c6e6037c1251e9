// The program's entry hands the start-up form to the run time, which loads
// it, shows it, and runs the message loop until the program ends.
#pragma once

#include "form.h"

namespace platform {

int Run(int argc, char** argv, DefaultInstanceBase& startup);

} // namespace platform
