/*
 * Enters the component classes and plain records of the extras library into the engine's class
 * registry.
 */
#include "extras/ExtrasTypes.h"

#include "engine/ClassRegistry.h"
#include "extras/AutoDestroy.h"
#include "extras/Player.h"
#include "extras/PlayerController.h"
#include "extras/Players.h"
#include "extras/PlayersListView.h"
#include "extras/PlayersNames.h"
#include "extras/Truck.h"
#include "extras/TruckDriveInput.h"
#include "extras/Truck_Controller.h"
#include "extras/VibrationEX.h"

namespace ironroad {

void registerExtrasTypes() {
    // Record classes go in ahead of the components that list them: Player and PlayerController
    // before Players, Truck before Truck_Controller, whose registered fields hold vectors of those
    // records.
    engine::registerClass<Player>();
    engine::registerClass<PlayerController>();
    engine::registerClass<Players>();
    engine::registerClass<PlayersNames>();
    engine::registerClass<PlayersListView>();
    engine::registerClass<Truck>();
    engine::registerClass<Truck_Controller>();
    engine::registerClass<TruckDriveInput>();
    engine::registerClass<VibrationEX>();
    engine::registerClass<AutoDestroy>();
}

} // namespace ironroad
