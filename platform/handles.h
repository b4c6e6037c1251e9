// A table of 32-bit handles. Handles are small numbers, never pointers, so
// they fit the 32-bit fields of the records that carry them on any machine.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

namespace platform {

template <typename T>
class HandleTable {
public:
    explicit HandleTable(std::uint32_t first) : next_(first) {}

    std::uint32_t add(T value)
    {
        const std::uint32_t handle = next_++;
        items_.emplace(handle, std::move(value));
        return handle;
    }
    T* find(std::uint32_t handle)
    {
        auto it = items_.find(handle);
        return it == items_.end() ? nullptr : &it->second;
    }
    bool remove(std::uint32_t handle) { return items_.erase(handle) > 0; }
    std::size_t size() const { return items_.size(); }
    template <typename F>
    void forEach(F each)
    {
        for (auto& [handle, value] : items_)
            each(handle, value);
    }

private:
    std::uint32_t next_;
    std::map<std::uint32_t, T> items_;
};

} // namespace platform
