/*
 * Keeps one record per registered class and answers lookups of classes, fields and methods along
 * the chain of bases. Registration adds a record under both its name and its C++ type, then fills
 * in its fields and methods. Lookups start at the class itself and follow the base pointers
 * upward. The two flattened field lists are built on first request and hold pointers into the
 * field vectors of the records.
 */
#include "engine/ClassRegistry.h"

#include <map>
#include <unordered_map>

namespace engine {

ClassInfo::ClassInfo(std::string name, std::type_index type, const ClassInfo* base) : name_(std::move(name)), type_(type), base_(base) {}

// Compares record addresses, which works because the registry holds one record per class. A class
// counts as being itself.
bool ClassInfo::isA(const ClassInfo& other) const {
    for (const ClassInfo* c = this; c; c = c->base_)
        if (c == &other) return true;
    return false;
}

const FieldInfo* ClassInfo::findField(std::string_view name) const {
    for (const ClassInfo* c = this; c; c = c->base_)
        for (const FieldInfo& f : c->fields_)
            if (f.name == name) return &f;
    return nullptr;
}

const std::vector<const FieldInfo*>& ClassInfo::injectableFields() const {
    if (!injectableBuilt_) {
        injectable_.clear();
        for (const FieldInfo& f : fields_) injectable_.push_back(&f);
        // Private fields of a base are skipped here, while the loop above takes the class's own
        // fields whatever their access.
        for (const ClassInfo* c = base_; c; c = c->base_)
            for (const FieldInfo& f : c->fields_)
                if (f.access != Access::Private) injectable_.push_back(&f);
        injectableBuilt_ = true;
    }
    return injectable_;
}

const std::vector<const FieldInfo*>& ClassInfo::allFields() const {
    if (!allBuilt_) {
        all_.clear();
        std::vector<const ClassInfo*> chain;
        for (const ClassInfo* c = this; c; c = c->base_) chain.push_back(c);
        // The chain was collected from the class upward, so it is walked backwards: for C over B
        // over A it holds C, B, A and the fields come out as A's, B's, C's. A name declared again
        // in a derived class appears once for each declaration.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            for (const FieldInfo& f : (*it)->fields_) all_.push_back(&f);
        allBuilt_ = true;
    }
    return all_;
}

const MethodInfo* ClassInfo::findMethod(std::string_view name) const {
    for (const ClassInfo* c = this; c; c = c->base_)
        for (const MethodInfo& m : c->methods_)
            if (m.name == name) return &m;
    return nullptr;
}

void ClassInfo::addField(FieldInfo field) {
    if (field.name.empty()) throw std::logic_error("class " + name_ + ": a field needs a name");
    // Only this class's own fields are compared, so a derived class may reuse a base's field name;
    // findField then returns the derived one.
    for (const FieldInfo& f : fields_)
        if (f.name == field.name) throw std::logic_error("class " + name_ + ": field '" + field.name + "' is registered twice");
    if (!field.read || !field.copy) throw std::logic_error("class " + name_ + ": field '" + field.name + "' has no reader or copier");
    fields_.push_back(std::move(field));
    // The push may move the vector's elements, so this class's lists are rebuilt on next use.
    // Lists of derived classes are not reset, so a base needs all its fields before a derived
    // class builds its lists.
    injectableBuilt_ = allBuilt_ = false;
}

void ClassInfo::addMethod(MethodInfo method) {
    if (method.name.empty()) throw std::logic_error("class " + name_ + ": a method needs a name");
    for (const MethodInfo& m : methods_)
        if (m.name == method.name) throw std::logic_error("class " + name_ + ": method '" + method.name + "' is registered twice");
    methods_.push_back(std::move(method));
}

struct ClassRegistry::Impl {
    // std::map keeps addresses stable and all() sorted by name.
    std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> byName;
    std::unordered_map<std::type_index, ClassInfo*> byType;
};

ClassRegistry& ClassRegistry::instance() {
    static ClassRegistry registry;
    return registry;
}

ClassRegistry::Impl& ClassRegistry::impl() const {
    if (!impl_) const_cast<ClassRegistry*>(this)->impl_ = std::make_shared<Impl>();
    return *impl_;
}

const ClassInfo* ClassRegistry::find(std::type_index type) const {
    auto& m = impl().byType;
    auto it = m.find(type);
    return it == m.end() ? nullptr : it->second;
}

const ClassInfo* ClassRegistry::find(std::string_view name) const {
    auto& m = impl().byName;
    auto it = m.find(name);
    return it == m.end() ? nullptr : it->second.get();
}

ClassInfo& ClassRegistry::add(std::string name, std::type_index type, const ClassInfo* base) {
    Impl& d = impl();
    // Both checks come before either insertion, so a rejected class leaves the two tables
    // unchanged.
    if (d.byName.count(name)) throw std::logic_error("class registry: the name '" + name + "' is already taken");
    if (d.byType.count(type)) throw std::logic_error("class registry: the C++ type of '" + name + "' is already registered");
    auto info = std::make_unique<ClassInfo>(name, type, base);
    // Taken before the map receives ownership; the type table holds only this plain pointer.
    ClassInfo* raw = info.get();
    d.byName.emplace(std::move(name), std::move(info));
    d.byType.emplace(type, raw);
    return *raw;
}

std::vector<const ClassInfo*> ClassRegistry::all() const {
    std::vector<const ClassInfo*> out;
    for (auto& [n, info] : impl().byName) out.push_back(info.get());
    return out;
}

} // namespace engine
