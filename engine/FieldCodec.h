#pragma once
// How each C++ field type is read from authored JSON and copied when a live object is spawned
// again. Add a specialisation of FieldCodec<T> to make a new type authorable.
//
// Authored forms (see the data form in the README):
//   bool, integers, float, double, std::string   JSON booleans, numbers, strings
//   registered enumerations                       the name ("Menu") or the integer value
//   glm::vec2/vec3/vec4, engine::Color            arrays of 2/3/4 numbers (colours: 3 or 4, 0..1)
//   glm::quat                                     [x, y, z] Euler degrees, or [x, y, z, w]
//   std::vector<T>                                an array of T
//   Ref<SceneObject>, Ref<SomeComponent>          {"ref": "Path/To/Object"} (+ "component": "Class"), or null
//   std::shared_ptr<const Template>               {"template": "templates/bullet.json"}
//   std::shared_ptr<SomeResource>                 {"resource": "Settings"}
//   std::shared_ptr<OtherRecord>                  null only: filled at run time (for example injected)
//   const ClassInfo*                              a registered class by name ("Probe"), or null
//   a registered record class (struct deriving from engine::Object, not a component) by value:
//                                                 a JSON object of its fields

#include "engine/Color.h"
#include "engine/Enum.h"
#include "engine/Ref.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class Assets;
class Object;
class ClassInfo;
class Component;
class SceneObject;
class Template;
class Resource;

template <class T> const ClassInfo& registerClass();

/// What a field reader may ask of the loader. Every failure names the file, the object path
/// and the field being read.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    /// Throws LoadError: "<file>: object '<path>': field '<field>': expected <expected>".
    [[noreturn]] virtual void fail(const std::string& expected) = 0;
    /// Resolves {"ref": path} once every object of the file exists; calls assign with the object.
    /// An unknown path fails the load.
    virtual void resolveObject(const nlohmann::json& ref, std::function<void(SceneObject&)> assign) = 0;
    /// The same for a component: the one named by "component", or else the first of class `wanted`.
    virtual void resolveComponent(const nlohmann::json& ref, const ClassInfo& wanted, std::function<void(Component&)> assign) = 0;
    /// The assets folder the data is read from: pictures and models named by fields are found
    /// under it.
    virtual const Assets& assets() const = 0;
    /// Parsed template at a path relative to the assets folder (cached per process).
    virtual std::shared_ptr<const Template> loadTemplate(const std::string& path) = 0;
    /// Resource by name; fails unless it is an instance of `wanted`.
    virtual std::shared_ptr<Object> loadResource(const std::string& name, const ClassInfo& wanted) = 0;
    /// Names the element being read inside the current field ("[3]", ".Url"), for messages.
    virtual void pushField(const std::string& part) = 0;
    virtual void popField() = 0;
};

/// Remaps references while copying a live object: a reference into the copied subtree points
/// at the copy, any other reference stays as it was.
class CloneContext {
public:
    virtual ~CloneContext() = default;
    virtual SceneObject* map(SceneObject* original) = 0;
    virtual Component* map(Component* original) = 0;
};

template <class T, class Enable = void> struct FieldCodec; // undefined: the type is not authorable

template <class M> struct IsSharedRecord : std::false_type {};
template <class R>
requires std::is_base_of_v<Object, std::remove_const_t<R>>
struct IsSharedRecord<std::shared_ptr<R>> : std::true_type {
    using element = R;
};

namespace detail {
struct FieldScope {
    FieldScope(LoadContext& c, std::string part) : ctx(c) { ctx.pushField(std::move(part)); }
    ~FieldScope() { ctx.popField(); }
    LoadContext& ctx;
};
/// "[i]", the field path's part for an array element. Built out of line by appending: GCC 12
/// at -O3 warns falsely (-Wstringop-overflow) on `"[" + std::to_string(i)` inlined into every
/// codec.
std::string indexPart(std::size_t i);
double readNumber(const nlohmann::json& v, LoadContext& ctx);
long long readWhole(const nlohmann::json& v, LoadContext& ctx, long long lo, long long hi);
void readFloats(const nlohmann::json& v, LoadContext& ctx, float* out, int minCount, int maxCount, const char* expected);
void readRecordFields(Object& record, const ClassInfo& cls, const nlohmann::json& v, LoadContext& ctx);
void copyRecordFields(Object& dst, const Object& src, const ClassInfo& cls, CloneContext& ctx);
} // namespace detail

template <> struct FieldCodec<bool> {
    static std::string typeName() { return "bool"; }
    static void read(bool& out, const nlohmann::json& v, LoadContext& ctx) {
        if (!v.is_boolean()) ctx.fail("true or false");
        out = v.get<bool>();
    }
    static void copy(bool& d, const bool& s, CloneContext&) { d = s; }
};

template <class T> struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static std::string typeName() { return std::is_signed_v<T> ? "int" : "unsigned"; }
    static void read(T& out, const nlohmann::json& v, LoadContext& ctx) {
        out = static_cast<T>(detail::readWhole(v, ctx, static_cast<long long>(std::numeric_limits<T>::min()),
                                               std::is_same_v<T, unsigned long long> || std::is_same_v<T, unsigned long>
                                                   ? std::numeric_limits<long long>::max()
                                                   : static_cast<long long>(std::numeric_limits<T>::max())));
    }
    static void copy(T& d, const T& s, CloneContext&) { d = s; }
};

template <class T> struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static std::string typeName() { return sizeof(T) == 4 ? "float" : "double"; }
    static void read(T& out, const nlohmann::json& v, LoadContext& ctx) { out = static_cast<T>(detail::readNumber(v, ctx)); }
    static void copy(T& d, const T& s, CloneContext&) { d = s; }
};

template <> struct FieldCodec<std::string> {
    static std::string typeName() { return "string"; }
    static void read(std::string& out, const nlohmann::json& v, LoadContext& ctx) {
        if (!v.is_string()) ctx.fail("a string");
        out = v.get<std::string>();
    }
    static void copy(std::string& d, const std::string& s, CloneContext&) { d = s; }
};

template <class E> struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::string typeName() {
        const EnumInfo* info = enumInfo<E>();
        return info ? info->name : "enum";
    }
    static void read(E& out, const nlohmann::json& v, LoadContext& ctx) {
        const EnumInfo* info = enumInfo<E>();
        if (v.is_string() && info) {
            if (auto value = info->valueOf(v.get<std::string>())) {
                out = static_cast<E>(*value);
                return;
            }
            ctx.fail("one of " + info->namesList());
        }
        if (v.is_number_integer()) {
            long long value = v.get<long long>();
            if (!info || info->nameOf(value)) {
                out = static_cast<E>(value);
                return;
            }
        }
        ctx.fail(info ? "one of " + info->namesList() : std::string("an enumeration value"));
    }
    static void copy(E& d, const E& s, CloneContext&) { d = s; }
};

template <glm::length_t N> struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    static std::string typeName() { return "vec" + std::to_string(N); }
    static void read(V& out, const nlohmann::json& v, LoadContext& ctx) {
        float f[4] = {0, 0, 0, 0};
        std::string what = "an array of " + std::to_string(N) + " numbers";
        detail::readFloats(v, ctx, f, N, N, what.c_str());
        for (glm::length_t i = 0; i < N; ++i) out[i] = f[i];
    }
    static void copy(V& d, const V& s, CloneContext&) { d = s; }
};

template <> struct FieldCodec<glm::quat> {
    static std::string typeName() { return "rotation"; }
    static void read(glm::quat& out, const nlohmann::json& v, LoadContext& ctx);
    static void copy(glm::quat& d, const glm::quat& s, CloneContext&) { d = s; }
};

template <> struct FieldCodec<Color> {
    static std::string typeName() { return "colour"; }
    static void read(Color& out, const nlohmann::json& v, LoadContext& ctx) {
        float f[4] = {0, 0, 0, 1};
        detail::readFloats(v, ctx, f, 3, 4, "an array of 3 or 4 numbers");
        out = Color{f[0], f[1], f[2], f[3]};
    }
    static void copy(Color& d, const Color& s, CloneContext&) { d = s; }
};

template <class T> struct FieldCodec<std::vector<T>> {
    static std::string typeName() { return "array of " + FieldCodec<T>::typeName(); }
    static void read(std::vector<T>& out, const nlohmann::json& v, LoadContext& ctx) {
        if (!v.is_array()) ctx.fail("an array");
        std::vector<T> items(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            detail::FieldScope scope(ctx, detail::indexPart(i));
            FieldCodec<T>::read(items[i], v[i], ctx);
        }
        out = std::move(items);
    }
    static void copy(std::vector<T>& d, const std::vector<T>& s, CloneContext& ctx) {
        d.resize(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) FieldCodec<T>::copy(d[i], s[i], ctx);
    }
};

/// A class by its registered name.
template <> struct FieldCodec<const ClassInfo*> {
    static std::string typeName() { return "class"; }
    static void read(const ClassInfo*& out, const nlohmann::json& v, LoadContext& ctx);
    static void copy(const ClassInfo*& d, const ClassInfo* const& s, CloneContext&) { d = s; }
};

/// References to scene objects and components (weak: they read as absent after a destroy).
template <class T> struct FieldCodec<Ref<T>> {
    static std::string typeName() { return "Ref<" + registerClass<T>().name() + ">"; }
    static void read(Ref<T>& out, const nlohmann::json& v, LoadContext& ctx) {
        if (v.is_null()) {
            out = {};
            return;
        }
        if (!v.is_object() || !v.contains("ref") || !v["ref"].is_string()) ctx.fail("a reference {\"ref\": \"Path/To/Object\"} or null");
        Ref<T>* target = &out;
        if constexpr (std::is_same_v<T, SceneObject>) {
            ctx.resolveObject(v, [target](SceneObject& o) { *target = Ref<T>(&o); });
        } else {
            ctx.resolveComponent(v, registerClass<T>(), [target](Component& c) { *target = Ref<T>(static_cast<T*>(&c)); });
        }
    }
    static void copy(Ref<T>& d, const Ref<T>& s, CloneContext& ctx) {
        T* original = s.get();
        if (!original) {
            d = {};
        } else if constexpr (std::is_same_v<T, SceneObject>) {
            d = Ref<T>(ctx.map(original));
        } else {
            d = Ref<T>(static_cast<T*>(ctx.map(static_cast<Component*>(original))));
        }
    }
};

template <> struct FieldCodec<std::shared_ptr<const Template>> {
    static std::string typeName() { return "template"; }
    static void read(std::shared_ptr<const Template>& out, const nlohmann::json& v, LoadContext& ctx) {
        if (v.is_null()) {
            out = nullptr;
            return;
        }
        if (!v.is_object() || !v.contains("template") || !v["template"].is_string())
            ctx.fail("a template {\"template\": \"templates/name.json\"} or null");
        out = ctx.loadTemplate(v["template"].get<std::string>());
    }
    static void copy(std::shared_ptr<const Template>& d, const std::shared_ptr<const Template>& s, CloneContext&) { d = s; }
};

/// Shared records: resources by name, or (any other record class) null in data and set at run time.
template <class R> struct FieldCodec<std::shared_ptr<R>, std::enable_if_t<std::is_base_of_v<Object, std::remove_const_t<R>>>> {
    static std::string typeName() { return registerClass<std::remove_const_t<R>>().name(); }
    static void read(std::shared_ptr<R>& out, const nlohmann::json& v, LoadContext& ctx) {
        if (v.is_null()) {
            out = nullptr;
            return;
        }
        if constexpr (std::is_base_of_v<Resource, std::remove_const_t<R>>) {
            if (!v.is_object() || !v.contains("resource") || !v["resource"].is_string())
                ctx.fail("a resource {\"resource\": \"Name\"} or null");
            auto obj = ctx.loadResource(v["resource"].get<std::string>(), registerClass<std::remove_const_t<R>>());
            out = std::dynamic_pointer_cast<R>(obj);
        } else {
            ctx.fail("null (this record is set at run time)");
        }
    }
    static void copy(std::shared_ptr<R>& d, const std::shared_ptr<R>& s, CloneContext&) { d = s; }
};

/// Plain records held by value: registered classes that are neither components nor scene objects.
template <class T> struct FieldCodec<T, std::enable_if_t<std::is_base_of_v<Object, T> && !std::is_base_of_v<Component, T> &&
                                                         !std::is_same_v<T, SceneObject> && std::is_copy_assignable_v<T>>> {
    static std::string typeName() { return registerClass<T>().name(); }
    static void read(T& out, const nlohmann::json& v, LoadContext& ctx) {
        if (!v.is_object()) ctx.fail("an object with the fields of " + registerClass<T>().name());
        detail::readRecordFields(out, registerClass<T>(), v, ctx);
    }
    static void copy(T& d, const T& s, CloneContext& ctx) { detail::copyRecordFields(d, s, registerClass<T>(), ctx); }
};

} // namespace engine
