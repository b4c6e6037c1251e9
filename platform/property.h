// A property of a form or control: reads like a plain value, and tells its
// owner when an assignment changes it, so the backend can redraw just what
// moved.
#pragma once

namespace platform {

class PropertyOwner {
public:
    virtual void propertyChanged(const void* which) = 0;

protected:
    ~PropertyOwner() = default;
};

template <typename T>
class Property {
public:
    Property(PropertyOwner& owner, T initial = T{}) : owner_(owner), value_(initial) {}
    Property(const Property&) = delete;

    Property& operator=(const T& value)
    {
        if (!(value_ == value)) {
            value_ = value;
            owner_.propertyChanged(this);
        }
        return *this;
    }
    Property& operator=(const Property& other) { return *this = other.value_; }

    operator const T&() const { return value_; }
    const T& get() const { return value_; }

    // For the platform: take a value without telling the owner.
    void store(const T& value) { value_ = value; }

private:
    PropertyOwner& owner_;
    T value_;
};

} // namespace platform
