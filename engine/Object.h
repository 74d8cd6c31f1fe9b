#pragma once
// Base of every reflected class: components, resources, plain records handed around by type.

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class ClassInfo;

/// Anything the class registry knows about. Derived classes declare themselves with
/// IRONROAD_CLASS (ClassRegistry.h) and describe their fields in a static `bind`.
class Object {
public:
    using Base = void;
    static std::string className() { return "Object"; }
    static const ClassInfo& staticClass();

    Object() = default;
    // The generation names this instance, not its value: copies start their own.
    Object(const Object&) {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() = default;

    /// The record of this object's concrete class.
    virtual const ClassInfo& classInfo() const { return staticClass(); }

    /// True when this object's class is `cls` or derives from it.
    bool isA(const ClassInfo& cls) const;

    /// Rises each time the engine hands this instance's memory out again as a new object (a
    /// reused template copy), so handles taken before read it as gone (Ref.h).
    std::uint32_t generation() const { return generation_; }

private:
    friend class World;
    std::uint32_t generation_ = 0;
};

} // namespace engine
