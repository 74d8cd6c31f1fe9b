#pragma once
// Writes a Truck_Controller's inputs from the input set-up every frame (arrow keys, WASD or a
// game pad's left stick through the named axes, a named button to brake). Runs before the
// controller. For demo scenes and local play; the game itself does not use it.

#include "engine/Component.h"

#include <string>

namespace ironroad {

class Truck_Controller;

class TruckDriveInput : public engine::Component {
    IRONROAD_CLASS(TruckDriveInput, engine::Component)
public:
    static void bind(engine::ClassBuilder<TruckDriveInput>& c);

    std::string movingAxis = "Vertical";
    std::string steeringAxis = "Horizontal";
    std::string brakeButton = "Brake";

protected:
    void onFirstRun() override;
    void onFrame() override;

private:
    Truck_Controller* controller_ = nullptr;
    int moving_ = -1, steering_ = -1, brake_ = -1;
    bool reported_ = false;
};

} // namespace ironroad
