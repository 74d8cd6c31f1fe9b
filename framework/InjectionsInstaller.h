#pragma once
// Hands the shared records to the systems once per scene (run order 100), in answer to
// Bootstrap's OnGamePreStartEvent: every injectable field of every registered system (fields of
// any access level its own class declares, and the non-private ones it inherits, as the class
// registry lists them) is set to each record that is an instance of the field's declared type,
// in order, so the last matching record wins. Only shared-record fields (std::shared_ptr<T>) can
// match; a field that no record matches keeps its value.

#include "engine/Assets.h"
#include "engine/Component.h"
#include "framework/GameSystem.h"

#include <memory>
#include <vector>

namespace Vantrel {

class InjectionsInstaller : public engine::Component {
    IRONROAD_CLASS(InjectionsInstaller, engine::Component)
public:
    static void bind(engine::ClassBuilder<InjectionsInstaller>& c);

    /// Further records handed out after those of Bootstrap::itemsToInject (so they win).
    std::vector<std::shared_ptr<engine::Resource>> additionalInjections;

    /// Gathers the registered systems and the records and injects them.
    void Process();
    /// Does nothing without records; null systems and null records are passed over.
    static void Inject(const std::vector<GameSystem*>& systems, const std::vector<std::shared_ptr<engine::Object>>& injections);
    static void Process(const std::vector<GameSystem*>& systems, const std::vector<std::shared_ptr<engine::Object>>& injections);

protected:
    void onFirstRun() override;
};

} // namespace Vantrel
