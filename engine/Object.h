#pragma once
// Base of every reflected class: components, resources, plain records handed around by type.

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
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
    virtual ~Object() = default;

    /// The record of this object's concrete class.
    virtual const ClassInfo& classInfo() const { return staticClass(); }

    /// True when this object's class is `cls` or derives from it.
    bool isA(const ClassInfo& cls) const;
};

} // namespace engine
