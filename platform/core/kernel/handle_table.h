// SPDX-License-Identifier: MIT
// Handle tables: opaque handle values mapped to owned objects, never reused within a run.
#pragma once

#include <array>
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
        Recent& r = recent_[Slot(handle)];
        if (r.object && r.handle == handle) return r.object;
        auto it = objects_.find(handle);
        if (it == objects_.end()) return nullptr;
        r = Recent{handle, it->second.get()};
        return r.object;
    }
    std::unique_ptr<T> remove(uintptr_t handle) {
        auto it = objects_.find(handle);
        if (it == objects_.end()) return nullptr;
        if (recent_[Slot(handle)].handle == handle) recent_[Slot(handle)] = Recent{};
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
        recent_.fill(Recent{});
        next_ = base_;
    }

private:
    // The handles looked up lately, by their number: a clock tick asks for the same few windows, brushes and
    // fonts many times, and finds each here in one read rather than through the map's buckets and nodes,
    // which are scattered over the heap.
    struct Recent {
        uintptr_t handle = 0;
        T* object = nullptr;
    };
    static constexpr size_t kRecent = 64;
    static size_t Slot(uintptr_t handle) { return size_t(handle >> 2) % kRecent; }

    uintptr_t base_;
    uintptr_t next_;
    std::unordered_map<uintptr_t, std::unique_ptr<T>> objects_;
    mutable std::array<Recent, kRecent> recent_{};
};

}  // namespace plat
