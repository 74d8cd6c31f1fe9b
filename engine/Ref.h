#pragma once
// Weak handles to scene objects and components. A Ref reads as absent (null) once what it
// names has been destroyed (at the end of the frame of the destroy) or its scene unloaded,
// so no pointer held across frames can dangle.

#include <cstddef>
#include <memory>
#include <type_traits>

namespace engine {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const std::shared_ptr<T>& p) : ptr_(p) {}
    /// From a live object or component (one owned by a scene object or the world).
    explicit Ref(T* p) {
        if (p) ptr_ = std::static_pointer_cast<T>(p->shared_from_this());
    }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : ptr_(other.weak()) {}

    /// The target, or null when it is gone.
    T* get() const { return ptr_.lock().get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return !ptr_.expired(); }
    bool alive() const { return !ptr_.expired(); }
    void reset() { ptr_.reset(); }

    const std::weak_ptr<T>& weak() const { return ptr_; }

    friend bool operator==(const Ref& a, const Ref& b) { return !a.ptr_.owner_before(b.ptr_) && !b.ptr_.owner_before(a.ptr_); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.ptr_.expired(); }

private:
    std::weak_ptr<T> ptr_;
};

} // namespace engine
