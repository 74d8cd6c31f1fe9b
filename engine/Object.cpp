/*
 * Finds or adds the registry record of Object once, on the first staticClass call; isA asks the
 * virtual classInfo, so a derived object answers for its concrete class.
 */
#include "engine/Object.h"

#include "engine/ClassRegistry.h"

#include <typeindex>

namespace engine {

const ClassInfo& Object::staticClass() {
    static const ClassInfo& info = []() -> const ClassInfo& {
        auto& reg = ClassRegistry::instance();
        if (const ClassInfo* found = reg.find(std::type_index(typeid(Object)))) return *found;
        return reg.add("Object", std::type_index(typeid(Object)), nullptr);
    }();
    return info;
}

bool Object::isA(const ClassInfo& cls) const { return classInfo().isA(cls); }

} // namespace engine
