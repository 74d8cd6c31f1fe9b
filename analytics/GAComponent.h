#pragma once
// The bridge by which the game reports level progression to the game-analytics service.
// Author one into the game's scene; game code finds it in the scene and calls Events:
//
//   if (auto* ga = world.findFirst<ironroad::GAComponent>())
//       ga->Events(ironroad::GAProgressionStatus::Start, player.Level);
//
// Each creation of the component (every load of its scene) initialises the service again.

#include "analytics/GAProgressionStatus.h"
#include "analytics/IProgressionAnalytics.h"
#include "engine/Component.h"

#include <cstdint>
#include <memory>

namespace ironroad {

class GAComponent final : public engine::Component {
    IRONROAD_CLASS(GAComponent, engine::Component)
public:
    static void bind(engine::ClassBuilder<GAComponent>&) {}

    /// One progression event: `status` with the decimal text of `level` as its only name.
    void Events(GAProgressionStatus status, std::int32_t level);

    /// The service every GAComponent talks to (default: LocalProgressionAnalytics). Null restores it.
    static void setService(std::shared_ptr<IProgressionAnalytics> service);
    static IProgressionAnalytics& service();

protected:
    void onCreated() override;
};

} // namespace ironroad
