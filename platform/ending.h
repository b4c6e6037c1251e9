// The end of the program's run: asked for by the program (End), or forced
// when the window system cannot give it what it needs (Fail). Once the run
// has ended no further event runs: every entry point of the run time asks
// Ended first.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Ends the program at once: no further events run.
void End();
bool Ended();

// Why the window system could not go on, where it could not (Fail,
// seam/runtime.h): the first reason given.
const std::optional<std::string>& Failure();

// For the run time: what End and Fail leave. A run begun anew in the same
// process, as tests begin one, starts from it cleared.
struct Ending {
    bool ended = false;
    std::optional<std::string> failure; // the first reason told
};
extern Ending ending;

} // namespace platform
