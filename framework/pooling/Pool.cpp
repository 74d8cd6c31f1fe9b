/*
 * Binds a pool asset's fields by name and derives its component class list from the root of the
 * template's JSON.
 */
#include "framework/pooling/Pool.h"

namespace Vantrel {

void Pool::bind(engine::ClassBuilder<Pool>& c) {
    c.field("capacity", &Pool::capacity);
    c.field("poolTime", &Pool::poolTime);
    c.field("dontDestroy", &Pool::dontDestroy);
    c.field("prefab", &Pool::prefab);
    c.field("cachedComponents", &Pool::cachedComponents);
}

void Pool::GetComponents() {
    cachedComponents.clear();
    if (!prefab) return;
    const nlohmann::json& root = prefab->json();
    auto it = root.find("components");
    if (it == root.end() || !it->is_array()) return;
    for (const auto& comp : *it) {
        if (!comp.is_object() || !comp.contains("class") || !comp["class"].is_string()) continue;
        // Names the registry does not know are skipped, so the list never holds a null, which
        // PoolingSystem::InitPool would refuse.
        if (const engine::ClassInfo* cls = engine::ClassRegistry::instance().find(comp["class"].get<std::string>()))
            cachedComponents.push_back(cls);
    }
}

} // namespace Vantrel
