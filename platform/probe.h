// Where a test looks into a run and stands in for what lies outside it:
// the system calls the program makes, the time of day, the user at a popup
// menu. The run time asks the probe at those places, where there is one.
// Only the libraries of the test seams make one and set it (testing.h), so
// the program holds none of their code, and each place that asks costs it
// the test of one pointer that stays null.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace platform {

class Menu;
struct Date;

class Probe {
public:
    // A system call as it is made (winapi.h), before the backend carries it
    // out, so the state it finds can be looked at: its name, its arguments,
    // the record it was passed by address as it was on entry (none for
    // most), and its result where it is known already. returned() gives
    // the result of the last call told, once it is known.
    virtual void called(const char* name, std::span<const std::int64_t> args, std::span<const std::uint8_t> record,
                        std::int64_t result) = 0;
    virtual void returned(std::int64_t result) = 0;

    // Whether Now() gives a time of the test's instead of the system's, and
    // that time.
    virtual bool fixedTime(Date& date) = 0;

    // A popup menu about to open: the item chosen for the user instead of a
    // menu on screen (nullptr dismisses it), or nullopt to open it.
    virtual std::optional<Menu*> choose(Menu& menu) = 0;

protected:
    ~Probe() = default;
};

// Null in the program.
inline Probe* probe = nullptr;

} // namespace platform
