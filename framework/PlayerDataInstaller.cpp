/*
 * Loads the player record at the first run, shares that one instance through Bootstrap's injection
 * list and stores it at each save event. Systems change the same object that Save writes, so
 * nothing has to be copied back.
 */
#include "framework/PlayerDataInstaller.h"

#include "engine/Log.h"
#include "framework/Bootstrap.h"
#include "framework/SaveExtension.h"

namespace Vantrel {

void PlayerDataInstaller::bind(engine::ClassBuilder<PlayerDataInstaller>& c) {
    c.runOrder(10);
    c.field("isTesting", &PlayerDataInstaller::isTesting);
    c.field("playerData", &PlayerDataInstaller::playerData);
}

void PlayerDataInstaller::onFirstRun() {
    data = HandlePlayerData();
    // Has to happen before OnGamePreStartEvent, when InjectionsInstaller reads the list.
    Bootstrap::itemsToInject.push_back(data);
    auto self = ref<PlayerDataInstaller>();
    Bootstrap::OnSaveEvent.add([self] {
        if (PlayerDataInstaller* installer = self.get()) installer->Save();
    });
}

std::shared_ptr<PlayerData> PlayerDataInstaller::HandlePlayerData() {
    auto record = std::make_shared<PlayerData>();
    SaveExtension::Override(saveKey, *record);
    return record;
}

void PlayerDataInstaller::Save() {
    // data is null until the first run, and this public method can be called earlier.
    if (!data) {
        engine::log::error("PlayerDataInstaller.Save: no record was loaded; nothing is stored");
        return;
    }
    SaveExtension::Save(*data, saveKey);
}

} // namespace Vantrel
