/*
 * Gathers systems and records from Bootstrap when OnGamePreStartEvent is raised and offers each
 * record to the injectable fields. Both registry lists must be filled by then; GameStateInstaller
 * publishes the systems during its first run.
 */
#include "framework/InjectionsInstaller.h"

#include "framework/Bootstrap.h"

namespace Vantrel {

void InjectionsInstaller::bind(engine::ClassBuilder<InjectionsInstaller>& c) {
    c.runOrder(100);
    c.field("additionalInjections", &InjectionsInstaller::additionalInjections);
}

void InjectionsInstaller::onFirstRun() {
    auto self = ref<InjectionsInstaller>();
    Bootstrap::OnGamePreStartEvent.add([self] {
        if (InjectionsInstaller* installer = self.get()) installer->Process();
    });
}

void InjectionsInstaller::Process() {
    std::vector<GameSystem*> systems;
    systems.reserve(Bootstrap::systems.size());
    for (auto& [cls, system] : Bootstrap::systems)
        if (GameSystem* s = system.get()) systems.push_back(s);
    // Copied, so appending the additional records does not grow Bootstrap's own list.
    std::vector<std::shared_ptr<engine::Object>> injections = Bootstrap::itemsToInject;
    injections.insert(injections.end(), additionalInjections.begin(), additionalInjections.end());
    Inject(systems, injections);
}

void InjectionsInstaller::Inject(const std::vector<GameSystem*>& systems, const std::vector<std::shared_ptr<engine::Object>>& injections) {
    if (systems.empty() || injections.empty()) return;
    Process(systems, injections);
}

void InjectionsInstaller::Process(const std::vector<GameSystem*>& systems, const std::vector<std::shared_ptr<engine::Object>>& injections) {
    for (GameSystem* system : systems) {
        if (!system) continue;
        for (const engine::FieldInfo* field : system->classInfo().injectableFields()) {
            // A field without this function cannot take a record and is passed over.
            if (!field->assignIfInstance) continue;
            // The loop does not stop at a match: if R1 and then R2 both fit, the field ends up
            // holding R2.
            for (const auto& record : injections)
                if (record) field->assignIfInstance(*system, record);
        }
    }
}

} // namespace Vantrel
