#pragma once
// The class registry: one record per class with its name, base, run order, factory, fields
// (type, access level, declaring class) and methods by name. Scene files set authored fields
// through it, the injector fills fields by declared type through it, buttons call methods
// named in data through it.
//
// A class registers itself in one static function:
//
//   class Spinner : public engine::Component {
//       IRONROAD_CLASS(Spinner, engine::Component)
//   public:
//       static void bind(engine::ClassBuilder<Spinner>& c) {
//           c.runOrder(0);
//           c.field("speed", &Spinner::speed);
//           c.field("target", &Spinner::target, engine::Access::Private);
//           c.method("Reverse", &Spinner::Reverse);
//       }
//       float speed = 90;
//       void Reverse();
//   private:
//       engine::Ref<engine::SceneObject> target;
//   };
//
// Each layer registers its classes in its types function, one way:
//
//   engine::registerClass<Spinner>();
//
// (bases first, once; a later call returns the same record). Spinner::staticClass() is that
// record, for lookups and isA() checks; it registers on first use too, but is not how a layer
// lists its classes.
//
// A duplicate field or method name within one class is rejected when the class is registered
// (std::logic_error), never when a scene is loaded. A field whose C++ type has no FieldCodec
// fails to compile.

#include "engine/FieldCodec.h"
#include "engine/Object.h"

#include <nlohmann/json.hpp>

#include <any>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

namespace engine {

enum class Access { Public, Protected, Private };

class ClassInfo;
class Component;

struct FieldInfo {
    std::string name;
    std::string typeName; ///< readable C++-side type, for messages ("float", "Ref<SceneObject>")
    Access access = Access::Public;
    const ClassInfo* declaringClass = nullptr;
    /// Sets the field of `self` from an authored JSON value; failures go through ctx.fail().
    std::function<void(Object& self, const nlohmann::json& value, LoadContext& ctx)> read;
    /// Copies the field from `src` to `dst` (same class), remapping references through ctx.
    std::function<void(Object& dst, const Object& src, CloneContext& ctx)> copy;
    /// The field's current value, as its C++ type in a std::any (members looked up by name).
    std::function<std::any(const Object& self)> get;
    /// Only for fields that hold a shared record (std::shared_ptr<T>): sets the field to
    /// `record` and returns true when `record` is an instance of T (same class, derived class
    /// or a class implementing that interface); otherwise leaves it and returns false.
    std::function<bool(Object& self, const std::shared_ptr<Object>& record)> assignIfInstance;
};

/// An argument for a method called by name (buttons and other data-driven calls).
using MethodArg = std::variant<std::monostate, bool, int, float, std::string>;

struct MethodInfo {
    std::string name;
    int arity = 0;
    const ClassInfo* declaringClass = nullptr;
    /// Calls the method; throws std::invalid_argument when the arguments do not fit.
    std::function<void(Object& self, std::span<const MethodArg> args)> invoke;
};

class ClassInfo {
public:
    ClassInfo(std::string name, std::type_index type, const ClassInfo* base);

    const std::string& name() const { return name_; }
    std::type_index type() const { return type_; }
    const ClassInfo* base() const { return base_; }
    /// Run order of the component steps; lower runs first. Inherited from the base unless set.
    int runOrder() const { return runOrder_; }
    /// Null for abstract classes and classes without a default constructor.
    std::shared_ptr<Object> create() const { return factory_ ? factory_() : nullptr; }
    bool canCreate() const { return static_cast<bool>(factory_); }
    /// Gives `dst` the state of `src` (both of exactly this class; its resetFrom, else its copy
    /// assignment), so a reused instance starts as a pristine one; null when it has neither.
    using AssignFn = void (*)(Object& dst, const Object& src);
    AssignFn assigner() const { return assign_; }

    bool isA(const ClassInfo& other) const;

    /// Component steps the class (or a base) overrides, so the world walks only the components
    /// that have each one. Unknown (every bit set) for classes registered without a way to tell.
    static constexpr unsigned kFrameStep = 1, kPhysicsStep = 2;
    unsigned steps() const { return steps_; }
    bool hasStep(unsigned step) const { return (steps_ & step) != 0; }

    /// Fields this class itself declares, in registration order.
    const std::vector<FieldInfo>& ownFields() const { return fields_; }
    /// Finds a field of any access level on this class or a base (the nearest declaration).
    const FieldInfo* findField(std::string_view name) const;
    /// Every field of any access level this class declares plus the non-private fields of its
    /// bases: the fields the injector may fill. Computed once.
    const std::vector<const FieldInfo*>& injectableFields() const;
    /// Every field on the chain, base fields first (for loading and cloning).
    const std::vector<const FieldInfo*>& allFields() const;

    const std::vector<MethodInfo>& ownMethods() const { return methods_; }
    /// Finds a method on this class or a base.
    const MethodInfo* findMethod(std::string_view name) const;

    // Used by ClassBuilder while the class registers.
    void setRunOrder(int order) { runOrder_ = order; }
    void setSteps(unsigned steps) { steps_ = steps; }
    void setFactory(std::function<std::shared_ptr<Object>()> f) { factory_ = std::move(f); }
    void setAssigner(AssignFn f) { assign_ = f; }
    void addField(FieldInfo field);
    void addMethod(MethodInfo method);

private:
    std::string name_;
    std::type_index type_;
    const ClassInfo* base_;
    int runOrder_ = 0;
    unsigned steps_ = ~0u;
    std::function<std::shared_ptr<Object>()> factory_;
    AssignFn assign_ = nullptr;
    std::vector<FieldInfo> fields_;
    std::vector<MethodInfo> methods_;
    mutable std::vector<const FieldInfo*> injectable_;
    mutable std::vector<const FieldInfo*> all_;
    mutable bool injectableBuilt_ = false;
    mutable bool allBuilt_ = false;
};

/// Process-wide table of classes, by C++ type and by name.
class ClassRegistry {
public:
    static ClassRegistry& instance();

    const ClassInfo* find(std::type_index type) const;
    const ClassInfo* find(std::string_view name) const;
    /// Creates the record; std::logic_error when the name or the type is taken.
    ClassInfo& add(std::string name, std::type_index type, const ClassInfo* base);
    std::vector<const ClassInfo*> all() const;

private:
    ClassRegistry() = default;
    struct Impl;
    std::shared_ptr<Impl> impl_;
    Impl& impl() const;
};

template <class T> const ClassInfo& registerClass();

template <class T> class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : info_(info) {}

    ClassBuilder& runOrder(int order) {
        info_.setRunOrder(order);
        return *this;
    }

    template <class M, class C>
    requires std::is_base_of_v<C, T> ClassBuilder& field(std::string name, M C::*member, Access access = Access::Public) {
        FieldInfo f;
        f.name = std::move(name);
        f.typeName = FieldCodec<M>::typeName();
        f.access = access;
        f.declaringClass = &info_;
        f.read = [member](Object& self, const nlohmann::json& v, LoadContext& ctx) {
            FieldCodec<M>::read(static_cast<T&>(self).*member, v, ctx);
        };
        f.copy = [member](Object& dst, const Object& src, CloneContext& ctx) {
            FieldCodec<M>::copy(static_cast<T&>(dst).*member, static_cast<const T&>(src).*member, ctx);
        };
        if constexpr (std::is_copy_constructible_v<M>)
            f.get = [member](const Object& self) { return std::any(static_cast<const T&>(self).*member); };
        if constexpr (IsSharedRecord<M>::value) {
            using R = typename IsSharedRecord<M>::element;
            f.assignIfInstance = [member](Object& self, const std::shared_ptr<Object>& rec) {
                if (auto cast = std::dynamic_pointer_cast<R>(rec)) {
                    static_cast<T&>(self).*member = std::move(cast);
                    return true;
                }
                return false;
            };
        }
        info_.addField(std::move(f));
        return *this;
    }

    template <class C, class... A>
    requires std::is_base_of_v<C, T> ClassBuilder& method(std::string name, void (C::*fn)(A...)) {
        MethodInfo m;
        m.name = std::move(name);
        m.arity = sizeof...(A);
        m.declaringClass = &info_;
        m.invoke = [fn](Object& self, std::span<const MethodArg> args) {
            if (args.size() != sizeof...(A)) throw std::invalid_argument("expected " + std::to_string(sizeof...(A)) + " argument(s)");
            invokeWith<A...>(static_cast<T&>(self), fn, args, std::index_sequence_for<A...>{});
        };
        info_.addMethod(std::move(m));
        return *this;
    }

private:
    template <class Arg> static std::decay_t<Arg> argAs(const MethodArg& a) {
        using D = std::decay_t<Arg>;
        if constexpr (std::is_same_v<D, float> || std::is_same_v<D, double>) {
            if (auto* i = std::get_if<int>(&a)) return static_cast<D>(*i);
            if (auto* f = std::get_if<float>(&a)) return static_cast<D>(*f);
        } else if constexpr (std::is_same_v<D, int>) {
            if (auto* i = std::get_if<int>(&a)) return *i;
        } else if constexpr (std::is_same_v<D, bool>) {
            if (auto* b = std::get_if<bool>(&a)) return *b;
        } else if constexpr (std::is_same_v<D, std::string>) {
            if (auto* s = std::get_if<std::string>(&a)) return *s;
        } else {
            static_assert(sizeof(D) == 0, "methods called by name take bool, int, float or std::string");
        }
        throw std::invalid_argument("argument of the wrong type");
    }
    template <class... A, class C, std::size_t... I>
    static void invokeWith(T& self, void (C::*fn)(A...), [[maybe_unused]] std::span<const MethodArg> args, std::index_sequence<I...>) {
        (self.*fn)(argAs<A>(args[I])...);
    }

    ClassInfo& info_;
};

/// Registers T (and, first, its bases) once; later calls return the same record.
template <class T> const ClassInfo& registerClass() {
    if constexpr (std::is_same_v<T, Object>) {
        return Object::staticClass();
    } else {
        auto& reg = ClassRegistry::instance();
        if (const ClassInfo* found = reg.find(std::type_index(typeid(T)))) return *found;
        const ClassInfo& base = registerClass<typename T::Base>();
        ClassInfo& info = reg.add(T::className(), std::type_index(typeid(T)), &base);
        info.setRunOrder(base.runOrder());
        info.setSteps(T::template overriddenSteps<T>());
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            info.setFactory([] { return std::static_pointer_cast<Object>(std::make_shared<T>()); });
        // A class that cannot be copied whole (it holds a registration, a seed) says how it is
        // reset from a pristine instance with `void resetFrom(const T&)`.
        if constexpr (!std::is_abstract_v<T> && requires(T & a, const T& b) { a.resetFrom(b); })
            info.setAssigner([](Object& dst, const Object& src) { static_cast<T&>(dst).resetFrom(static_cast<const T&>(src)); });
        else if constexpr (!std::is_abstract_v<T> && std::is_copy_assignable_v<T>)
            info.setAssigner([](Object& dst, const Object& src) { static_cast<T&>(dst) = static_cast<const T&>(src); });
        if constexpr (requires(ClassBuilder<T> & b) { T::bind(b); }) {
            ClassBuilder<T> builder(info);
            T::bind(builder);
        }
        return info;
    }
}

} // namespace engine

/// Declares a reflected class. Put it first in the class body; it leaves the access at private.
#define IRONROAD_CLASS(Self, ...) IRONROAD_CLASS_NAMED(Self, #Self, __VA_ARGS__)

/// The same with a class name computed at run time (class templates: "GameSystemWithScreen<MenuUI>").
#define IRONROAD_CLASS_NAMED(Self, NameExpr, ...)                                                                                          \
public:                                                                                                                                    \
    using Base = __VA_ARGS__;                                                                                                              \
    static std::string className() { return NameExpr; }                                                                                    \
    static const ::engine::ClassInfo& staticClass() {                                                                                      \
        static const ::engine::ClassInfo& info = ::engine::registerClass<Self>();                                                          \
        return info;                                                                                                                       \
    }                                                                                                                                      \
    const ::engine::ClassInfo& classInfo() const override { return staticClass(); }                                                        \
    /* Which component steps are overridden on the way down from Component (a member, so it */                                             \
    /* may name protected steps); a step it cannot see counts as overridden. */                                                            \
    template <class S> static constexpr unsigned overriddenSteps() {                                                                       \
        unsigned steps = 0;                                                                                                                \
        if constexpr (requires { &S::onFrame; }) {                                                                                         \
            if (!std::is_same_v<decltype(&S::onFrame), void (::engine::Component::*)()>) steps |= ::engine::ClassInfo::kFrameStep;         \
        } else {                                                                                                                           \
            steps |= ::engine::ClassInfo::kFrameStep;                                                                                      \
        }                                                                                                                                  \
        if constexpr (requires { &S::onPhysicsStep; }) {                                                                                   \
            if (!std::is_same_v<decltype(&S::onPhysicsStep), void (::engine::Component::*)()>) steps |= ::engine::ClassInfo::kPhysicsStep; \
        } else {                                                                                                                           \
            steps |= ::engine::ClassInfo::kPhysicsStep;                                                                                    \
        }                                                                                                                                  \
        return steps;                                                                                                                      \
    }                                                                                                                                      \
                                                                                                                                           \
private:
