#pragma once

#include <glib-object.h>

#include <utility>

namespace platform {

// Owns one reference to a GObject. Adopts the reference it is given; copies take another.
template <typename T> class GObjectPtr {
public:
    GObjectPtr() = default;
    explicit GObjectPtr(T* adopted) : ptr_(adopted) {}
    GObjectPtr(const GObjectPtr& other) : ptr_(other.ptr_) {
        if (ptr_)
            g_object_ref(ptr_);
    }
    GObjectPtr(GObjectPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr other) noexcept {
        std::swap(ptr_, other.ptr_);
        return *this;
    }
    ~GObjectPtr() { reset(); }

    // Takes a new reference to an object owned elsewhere (sinking a floating one).
    static GObjectPtr ref(T* borrowed) {
        if (borrowed)
            g_object_ref_sink(borrowed);
        return GObjectPtr(borrowed);
    }

    void reset() {
        if (T* p = std::exchange(ptr_, nullptr))
            g_object_unref(p);
    }
    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

private:
    T* ptr_ = nullptr;
};

} // namespace platform
