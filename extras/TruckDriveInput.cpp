/*
 * Feeds two axes and a button into the public input fields of the Truck_Controller on the same
 * object. onFirstRun finds the controller and resolves the authored names to ids; onFrame then
 * reads by id and overwrites all three fields.
 */
#include "extras/TruckDriveInput.h"

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/input/Input.h"
#include "extras/Truck_Controller.h"

namespace ironroad {

void TruckDriveInput::bind(engine::ClassBuilder<TruckDriveInput>& c) {
    c.runOrder(-10); // the controller reads this frame's inputs
    c.field("movingAxis", &TruckDriveInput::movingAxis);
    c.field("steeringAxis", &TruckDriveInput::steeringAxis);
    c.field("brakeButton", &TruckDriveInput::brakeButton);
}

void TruckDriveInput::onFirstRun() {
    controller_ = find<Truck_Controller>();
    engine::Input* input = world().module<engine::Input>();
    if (!controller_ || !input) {
        engine::log::error(engine::formatText("TruckDriveInput on '{0}': needs a Truck_Controller on the object and the world's Input",
                                              {object().path()}));
        reported_ = true;
        return;
    }
    // Resolved this once, so changing the name fields later has no effect.
    moving_ = input->axisId(movingAxis);
    steering_ = input->axisId(steeringAxis);
    brake_ = input->buttonId(brakeButton);
    // A negative id means an unknown name. The one message lists all three names, whichever is
    // lacking.
    if (moving_ < 0 || steering_ < 0 || brake_ < 0)
        engine::log::error(engine::formatText("TruckDriveInput on '{0}': the input set-up lacks axis '{1}', axis '{2}' or button '{3}'",
                                              {object().path(), movingAxis, steeringAxis, brakeButton}));
}

void TruckDriveInput::onFrame() {
    engine::Input* input = world().module<engine::Input>();
    // controller_ stays null when the first run found none, which leaves this component idle.
    if (!controller_ || !input) return;
    controller_->Moving = input->axis(moving_);
    controller_->Steering = input->axis(steering_);
    // A button has no travel, so braking is either full or none.
    controller_->Brake = input->buttonHeld(brake_) ? 1.0f : 0.0f;
}

} // namespace ironroad
