// A screen reader's side of Active Accessibility, for the tests: the
// object a window's client area answers with, and the events the system
// raises for the program's windows. Kept apart from the program's headers,
// which name things as the system's own headers do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace reader {

using Window = std::uintptr_t; // a native window, as a number

// What the client area of a window answers, held as a reader holds it.
class Object {
public:
    explicit Object(Window window); // empty when the window answers nothing
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    explicit operator bool() const { return object_ != nullptr; }

    // The child by its number from 1 (0 for the object itself); each
    // result is what the call returned (an HRESULT) with what it gave.
    struct Text {
        long result = 0;
        std::string text;
    };
    Text name(long child) const;
    Text value(long child) const;
    long childCount(long& count) const;
    // A child's own object: the window it belongs to, or 0 when the call
    // gave none; result as above.
    Window childWindow(long child, long& result) const;
    // What lies at a point of the window's client area: a child's number,
    // 0 for the object itself, -1 for nothing.
    long hitTest(Window window, int x, int y) const;

private:
    void* object_ = nullptr;
};

// The events the system raised for the program's windows while a reader
// listened: how many of one kind for one window (its EVENT_ number).
void StartListening();
void StopListening();
std::size_t Heard(unsigned event, Window window);

// Event numbers and results, as the system has them.
extern const unsigned ValueChanged, DialogStarted, DialogEnded;
extern const long Disconnected, NoObject;

// The native push button of a dialog window.
Window ButtonOf(Window dialog);

} // namespace reader
