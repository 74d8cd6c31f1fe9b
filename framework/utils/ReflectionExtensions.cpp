/*
 * Looks up and uses class members by name, combining the engine's own class descriptions with a
 * side table. Instance fields and instance methods come from the engine, while static fields,
 * properties, static methods and constructors with parameters must first be added through the Add
 * functions. Lookups start at the given class and climb through its bases, except for
 * constructors. Failed lookups in the Fetch, Call and Create functions end in a ReflectionError.
 */
#include "framework/utils/ReflectionExtensions.h"

#include <unordered_map>

namespace Vantrel {

namespace {
// The members registered by hand for one class; inherited ones stay in the entry of the base class
// that declares them.
struct Extra {
    std::vector<ReflectionExtensions::StaticField> staticFields;
    std::vector<ReflectionExtensions::Property> properties;
    std::vector<ReflectionExtensions::StaticMethod> staticMethods;
    std::vector<ReflectionExtensions::Constructor> constructors;
};

// The table is built on the first call, so registrations made during static initialization work
// whatever order the source files are initialized in.
std::unordered_map<const engine::ClassInfo*, Extra>& extras() {
    static std::unordered_map<const engine::ClassInfo*, Extra> table;
    return table;
}

// Uses find rather than the index operator, so asking about a class never adds an empty entry for
// it.
const Extra* extraOf(const engine::ClassInfo* c) {
    auto it = extras().find(c);
    return it == extras().end() ? nullptr : &it->second;
}

// Never returns, which is why callers can use the looked-up pointer right after it and CallMethod
// can end on it without a return value.
[[noreturn]] void notFound(const engine::ClassInfo& type, const char* kind, std::string_view name) {
    throw ReflectionError(type.name() + " has no " + kind + " '" + std::string(name) + "'");
}
} // namespace

// Entries are keyed by the address of the class description. Adding to a class can move its
// vector's elements, so a pointer obtained from an earlier lookup must not be kept across another
// Add call of the same kind.
void ReflectionExtensions::AddStaticField(const engine::ClassInfo& type, StaticField field) {
    extras()[&type].staticFields.push_back(std::move(field));
}
void ReflectionExtensions::AddProperty(const engine::ClassInfo& type, Property property) {
    extras()[&type].properties.push_back(std::move(property));
}
void ReflectionExtensions::AddStaticMethod(const engine::ClassInfo& type, StaticMethod method) {
    extras()[&type].staticMethods.push_back(std::move(method));
}
void ReflectionExtensions::AddConstructor(const engine::ClassInfo& type, Constructor constructor) {
    extras()[&type].constructors.push_back(std::move(constructor));
}

// The nearest class wins, so a derived field hides a base field of the same name. At most one of
// the two pointers in the result is set, depending on isStatic, and both are null when nothing
// matches.
ReflectionExtensions::FieldRef ReflectionExtensions::GetFieldRecursive(const engine::ClassInfo& type, std::string_view field,
                                                                       bool isStatic) {
    for (const engine::ClassInfo* c = &type; c; c = c->base()) {
        if (isStatic) {
            if (const Extra* e = extraOf(c))
                for (const StaticField& f : e->staticFields)
                    if (f.name == field) return {nullptr, &f};
        } else {
            for (const engine::FieldInfo& f : c->ownFields())
                if (f.name == field) return {&f, nullptr};
        }
    }
    return {};
}

// The static flag is part of the match: an instance property does not hide a static one of the
// same name, even one further up the chain.
const ReflectionExtensions::Property* ReflectionExtensions::GetPropertyRecursive(const engine::ClassInfo& type, std::string_view property,
                                                                                 bool isStatic) {
    for (const engine::ClassInfo* c = &type; c; c = c->base())
        if (const Extra* e = extraOf(c))
            for (const Property& p : e->properties)
                if (p.name == property && p.isStatic == isStatic) return &p;
    return nullptr;
}

std::any ReflectionExtensions::FetchField(const engine::ClassInfo& type, std::string_view field) {
    FieldRef f = GetFieldRecursive(type, field, true);
    // A field found without a getter is reported as missing; the search does not go on to a base
    // class for a readable one.
    if (!f.statik || !f.statik->get) notFound(type, "static field", field);
    return f.statik->get();
}

std::any ReflectionExtensions::FetchField(const engine::Object& obj, std::string_view field) {
    const engine::ClassInfo& type = obj.classInfo();
    FieldRef f = GetFieldRecursive(type, field, false);
    if (!f.instance) notFound(type, "field", field);
    // Unlike static fields, an existing but unreadable instance field gets its own message.
    if (!f.instance->get) throw ReflectionError(type.name() + "." + std::string(field) + " cannot be read as a value");
    return f.instance->get(obj);
}

std::any ReflectionExtensions::FetchProperty(const engine::ClassInfo& type, std::string_view property) {
    const Property* p = GetPropertyRecursive(type, property, true);
    if (!p || !p->get) notFound(type, "static property", property);
    // A static property has no object to read from, so its getter receives null.
    return p->get(nullptr);
}

std::any ReflectionExtensions::FetchProperty(const engine::Object& obj, std::string_view property) {
    const Property* p = GetPropertyRecursive(obj.classInfo(), property, false);
    if (!p || !p->get) notFound(obj.classInfo(), "property", property);
    return p->get(&obj);
}

// Matching is by name alone, and the arguments reach the callable unchecked. An entry without a
// callable is passed over, so a base class can still supply the method.
std::any ReflectionExtensions::CallMethod(const engine::ClassInfo& type, std::string_view method, std::span<const std::any> parameters) {
    for (const engine::ClassInfo* c = &type; c; c = c->base())
        if (const Extra* e = extraOf(c))
            for (const StaticMethod& m : e->staticMethods)
                if (m.name == method && m.call) return m.call(parameters);
    notFound(type, "static method", method);
}

std::any ReflectionExtensions::CallMethod(engine::Object& obj, std::string_view method, std::span<const engine::MethodArg> parameters) {
    const engine::MethodInfo* m = obj.classInfo().findMethod(method);
    if (!m) notFound(obj.classInfo(), "method", method);
    // Only std::invalid_argument is translated into a ReflectionError; other exceptions pass
    // through unchanged.
    try {
        m->invoke(obj, parameters);
    } catch (const std::invalid_argument& e) {
        throw ReflectionError(obj.classInfo().name() + "." + std::string(method) + ": " + e.what());
    }
    // The result is an empty std::any even if the method itself returns something.
    return {};
}

std::shared_ptr<engine::Object> ReflectionExtensions::CreateInstance(const engine::ClassInfo& type,
                                                                     std::span<const std::type_index> parameterTypes,
                                                                     std::span<const std::any> parameters) {
    if (parameterTypes.size() != parameters.size())
        throw ReflectionError("CreateInstance of " + type.name() + ": " + std::to_string(parameterTypes.size()) + " parameter types for " +
                              std::to_string(parameters.size()) + " parameters");
    // The engine's own factory comes first for a call without parameters. A registered constructor
    // with no parameters is reached only when the class cannot be created that way.
    if (parameterTypes.empty() && type.canCreate()) return type.create();
    // Only the class's own constructors are considered, since a base's constructor would build a
    // base object. The type lists must agree exactly in length and order, with no conversions: an
    // int does not match a constructor registered with long.
    if (const Extra* e = extraOf(&type))
        for (const Constructor& c : e->constructors)
            if (c.create && std::equal(c.parameterTypes.begin(), c.parameterTypes.end(), parameterTypes.begin(), parameterTypes.end()))
                return c.create(parameters);
    throw ReflectionError(type.name() + " has no public constructor taking " + std::to_string(parameterTypes.size()) +
                          " parameter(s) of the given types");
}

// Takes each type from the value held, so a string literal counts as const char* and not as
// std::string. Callers who need to name the types themselves use the overload above.
std::shared_ptr<engine::Object> ReflectionExtensions::CreateInstance(const engine::ClassInfo& type, std::span<const std::any> parameters) {
    std::vector<std::type_index> types;
    types.reserve(parameters.size());
    for (const std::any& p : parameters) types.emplace_back(p.type());
    return CreateInstance(type, types, parameters);
}

} // namespace Vantrel
