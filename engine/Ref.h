#pragma once
// Weak handles to scene objects and components. A Ref reads as absent (null) once what it
// names has been destroyed (at the end of the frame of the destroy) or its scene unloaded,
// so no pointer held across frames can dangle. A Ref also keeps the generation of what it names:
// when the engine hands a destroyed template copy's memory out again (World::spawn reuses
// them), Refs to the old copy still read null.

#include "engine/Object.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace engine {

template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const std::shared_ptr<T>& p) : ptr_(p), generation_(p ? generationOf(p.get()) : 0) {}
    /// From a live object or component (one owned by a scene object or the world).
    explicit Ref(T* p) {
        if (p) {
            ptr_ = std::static_pointer_cast<T>(p->shared_from_this());
            generation_ = generationOf(p);
        }
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : ptr_(other.weak()), generation_(other.generation()) {}

    /// The target, or null when it is gone.
    T* get() const {
        T* p = ptr_.lock().get();
        return p && generationOf(p) == generation_ ? p : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return alive(); }
    bool alive() const { return get() != nullptr; }
    void reset() {
        ptr_.reset();
        generation_ = 0;
    }

    const std::weak_ptr<T>& weak() const { return ptr_; }
    std::uint32_t generation() const { return generation_; }

    friend bool operator==(const Ref& a, const Ref& b) {
        return a.generation_ == b.generation_ && !a.ptr_.owner_before(b.ptr_) && !b.ptr_.owner_before(a.ptr_);
    }
    friend bool operator==(const Ref& a, std::nullptr_t) { return !a.alive(); }

private:
    static std::uint32_t generationOf(const T* p) { return static_cast<const Object*>(p)->generation(); }
    std::weak_ptr<T> ptr_;
    std::uint32_t generation_ = 0;
};

/// Orders Refs as map keys: by what they were taken from, then by its generation. A reused
/// template copy has the same memory and ownership record as its last life, so ordering by the
/// weak pointer alone (std::owner_less) would take the new object for the old one.
struct RefLess {
    template <class T> bool operator()(const Ref<T>& a, const Ref<T>& b) const {
        if (a.weak().owner_before(b.weak())) return true;
        if (b.weak().owner_before(a.weak())) return false;
        return a.generation() < b.generation();
    }
};

} // namespace engine
