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

// The window system cannot do what the program needs (a window, its class,
// its shape): the program ends, and its run with status 1, telling the user
// why; the first reason given is the one told.
void Fail(const std::string& why);
const std::optional<std::string>& Failure();

// For the run time: what End and Fail leave. A run begun anew in the same
// process, as tests begin one, starts from it cleared.
struct Ending {
    bool ended = false;
    std::optional<std::string> failure; // the first reason told
};
extern Ending ending;

} // namespace platform
