#pragma once
// Owning references to GObjects and other GLib handles, so every early return drops what it took.
#include <glib-object.h>

#include <memory>
#include <utility>

namespace shell::gtk {

template <typename T>
class GObjectRef {
public:
    GObjectRef() = default;
    // Takes over a reference the caller already owns (a *_new() result).
    static GObjectRef adopt(T* object) { return GObjectRef(object); }
    // Adds a reference of our own to a borrowed object.
    static GObjectRef retain(T* object) {
        if (object) g_object_ref(object);
        return GObjectRef(object);
    }
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
    GObjectRef(GObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GObjectRef& operator=(GObjectRef&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    ~GObjectRef() { reset(); }

    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void reset() {
        if (object_) g_object_unref(std::exchange(object_, nullptr));
    }

private:
    explicit GObjectRef(T* object) : object_(object) {}
    T* object_{nullptr};
};

// Any other GLib handle, freed by the one function its type is freed with:
// `GOwned<GError, g_error_free>`, `GOwned<char, g_free>`, `GOwned<GBytes, g_bytes_unref>`.
template <auto Free>
struct GFree {
    template <typename T>
    void operator()(T* handle) const {
        Free(handle);
    }
};
template <typename T, auto Free>
using GOwned = std::unique_ptr<T, GFree<Free>>;

using GErrorOwned = GOwned<GError, g_error_free>;
using GCharsOwned = GOwned<char, g_free>;

}  // namespace shell::gtk
