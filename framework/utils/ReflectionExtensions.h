#pragma once
// Members by name at run time. Instance fields and methods come from the engine's class
// registry (fields of every access level; methods registered with ClassBuilder::method);
// static fields, properties, static methods and constructors that take arguments are not part
// of that registry, so classes add them here with the Add* functions.
//
// Lookups walk the class chain: the class itself first, then its base, and so on; the first
// member found wins. A name found nowhere throws ReflectionError naming the class and member.

#include "engine/ClassRegistry.h"
#include "framework/utils/ReflectionError.h"

#include <any>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace Vantrel {

class ReflectionExtensions {
public:
    ReflectionExtensions() = delete;

    struct StaticField {
        std::string name;
        std::function<std::any()> get;
    };
    struct Property {
        std::string name;
        bool isStatic = false;
        std::function<std::any(const engine::Object* self)> get; ///< self is null for static ones
    };
    struct StaticMethod {
        std::string name;
        std::function<std::any(std::span<const std::any> parameters)> call;
    };
    struct Constructor {
        std::vector<std::type_index> parameterTypes;
        std::function<std::shared_ptr<engine::Object>(std::span<const std::any> parameters)> create;
    };
    /// What GetFieldRecursive found: an instance field of the registry or a static field.
    struct FieldRef {
        const engine::FieldInfo* instance = nullptr;
        const StaticField* statik = nullptr;
        explicit operator bool() const { return instance || statik; }
    };

    // --- registration of what the class registry does not hold ------------------------------
    static void AddStaticField(const engine::ClassInfo& type, StaticField field);
    static void AddProperty(const engine::ClassInfo& type, Property property);
    static void AddStaticMethod(const engine::ClassInfo& type, StaticMethod method);
    static void AddConstructor(const engine::ClassInfo& type, Constructor constructor);

    // --- lookups ----------------------------------------------------------------------------
    static FieldRef GetFieldRecursive(const engine::ClassInfo& type, std::string_view field, bool isStatic);
    static const Property* GetPropertyRecursive(const engine::ClassInfo& type, std::string_view property, bool isStatic);

    // --- access -----------------------------------------------------------------------------
    /// Value of a static field / of an instance field of obj, as its C++ type in a std::any.
    static std::any FetchField(const engine::ClassInfo& type, std::string_view field);
    static std::any FetchField(const engine::Object& obj, std::string_view field);
    static std::any FetchProperty(const engine::ClassInfo& type, std::string_view property);
    static std::any FetchProperty(const engine::Object& obj, std::string_view property);
    /// Static method by name; returns its result.
    static std::any CallMethod(const engine::ClassInfo& type, std::string_view method, std::span<const std::any> parameters);
    /// Instance method by name (registered methods return nothing: an empty std::any).
    static std::any CallMethod(engine::Object& obj, std::string_view method, std::span<const engine::MethodArg> parameters);
    /// A new object through the constructor whose parameter types are exactly `parameterTypes`
    /// (none: the default constructor).
    static std::shared_ptr<engine::Object> CreateInstance(const engine::ClassInfo& type, std::span<const std::type_index> parameterTypes,
                                                          std::span<const std::any> parameters);
    /// The same with the parameters' own types.
    static std::shared_ptr<engine::Object> CreateInstance(const engine::ClassInfo& type, std::span<const std::any> parameters);
};

} // namespace Vantrel
