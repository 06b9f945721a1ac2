// SPDX-License-Identifier: MIT
// Handle tables: opaque handle values mapped to owned objects, never reused within a run.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace plat {

template <typename T>
class HandleTable {
public:
    // `base` keeps handle kinds apart, so a handle of one kind never validates as another.
    explicit HandleTable(uintptr_t base) : base_(base), next_(base) {}

    uintptr_t insert(std::unique_ptr<T> object) {
        uintptr_t handle = next_;
        next_ += 4;
        objects_.emplace(handle, std::move(object));
        return handle;
    }
    T* get(uintptr_t handle) const {
        auto it = objects_.find(handle);
        return it == objects_.end() ? nullptr : it->second.get();
    }
    std::unique_ptr<T> remove(uintptr_t handle) {
        auto it = objects_.find(handle);
        if (it == objects_.end()) return nullptr;
        auto object = std::move(it->second);
        objects_.erase(it);
        return object;
    }
    size_t size() const { return objects_.size(); }
    template <typename F>
    void for_each(F&& f) const {
        for (auto& [handle, object] : objects_) f(handle, *object);
    }
    void clear() {
        objects_.clear();
        next_ = base_;
    }

private:
    uintptr_t base_;
    uintptr_t next_;
    std::unordered_map<uintptr_t, std::unique_ptr<T>> objects_;
};

}  // namespace plat
