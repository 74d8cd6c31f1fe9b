#pragma once
// Loads the player record when the scene starts (run order 10), hands it to the systems through
// Bootstrap::itemsToInject and writes it back whenever Bootstrap raises OnSaveEvent (at a
// victory, when the application is paused or loses focus, and at the restart).
//
// Stored under the settings key "saveKey" as the compact text {"Level":N}. A stored text that is
// not a JSON object, or whose Level is not a whole number in the 32-bit signed range, gives a
// record with Level 0 and one warning naming the key; the next save replaces the text. A save
// the store could not write keeps the record in the store's memory, so the next scene still
// starts from the newest level and a later save writes it.

#include "engine/Component.h"
#include "framework/PlayerData.h"

#include <memory>

namespace Vantrel {

class PlayerDataInstaller : public engine::Component {
    IRONROAD_CLASS(PlayerDataInstaller, engine::Component)
public:
    static void bind(engine::ClassBuilder<PlayerDataInstaller>& c);

    static constexpr const char* saveKey = "saveKey";

    /// The live record of this scene, set at the first run; the same instance every system holds.
    std::shared_ptr<PlayerData> data;
    // Authored, not consulted by the running game.
    bool isTesting = false;
    PlayerData playerData;

    /// A new record (Level 0) overwritten from the stored text.
    std::shared_ptr<PlayerData> HandlePlayerData();
    /// Stores `data` under saveKey.
    void Save();

protected:
    void onFirstRun() override;
};

} // namespace Vantrel
