#pragma once
// Scene-lookup and enumeration-name helpers.

#include "engine/Enum.h"
#include "engine/Math.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "engine/World.h"

#include <string>
#include <vector>

namespace Vantrel {

class QuillbexExtensions {
public:
    QuillbexExtensions() = delete;

    /// Searches the current scene for an active T and drops the result; `field` is unchanged.
    template <class T> static void FindOnScene(const engine::Ref<T>& field) {
        (void)field;
        if (engine::World* w = engine::World::currentOrNull()) (void)w->findFirst<T>();
    }
    /// `field` when it names a live object, else the first active T in the scene, else null.
    template <class T> static T* FindOrUse(const engine::Ref<T>& field) {
        if (T* t = field.get(); t && !t->destroyed()) return t;
        engine::World* w = engine::World::currentOrNull();
        return w ? w->findFirst<T>() : nullptr;
    }
    /// Name of the enumeration member with this value; empty when there is none.
    template <class T> static std::string GetName(T value) {
        if (const engine::EnumInfo* info = engine::enumInfo<T>())
            if (const std::string* n = info->nameOf(static_cast<long long>(value))) return *n;
        return {};
    }
    template <class T> static std::vector<std::string> GetNames(const std::vector<T>& values) {
        std::vector<std::string> names;
        names.reserve(values.size());
        for (const T& v : values) names.push_back(GetName(v));
        return names;
    }
    /// A float drawn from [minmax.x, minmax.y], both ends included (the shared generator).
    static float FromMinMax(const engine::Vec2& minmax) { return engine::sharedRandom().range(minmax.x, minmax.y); }
};

} // namespace Vantrel
