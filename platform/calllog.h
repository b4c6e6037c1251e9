// A record of the system calls made, for tests: the test seams' probe
// (seamprobe.cpp) keeps it, while the real backend carries the calls out.
// The program has no probe, so the running clock pays nothing for it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct Call {
    Call(std::string n, std::vector<std::int64_t> a, std::vector<std::uint8_t> d = {}, std::int64_t r = 0)
        : name(std::move(n)), args(std::move(a)), data(std::move(d)), result(r)
    {
    }

    std::string name;
    std::vector<std::int64_t> args;
    std::vector<std::uint8_t> data; // a record passed by address, copied as it was on entry
    std::int64_t result = 0;

    bool operator==(const Call&) const = default;
};

class CallLog {
public:
    static void start(); // clear and begin recording
    static void stop();
    static bool recording();
    static const std::vector<Call>& calls();
    static std::vector<Call> named(const std::string& name);
    static void clear();

    // Runs on every call recorded as it is made, before the backend carries
    // it out, so a test can look at the state the call finds.
    static void watch(std::function<void(const Call&)> watcher);
};

} // namespace platform
