#pragma once
// The fight's status line and its one-time hints. The line shows the level number (as the
// start screen does) and the enemies on the road: "2 left" once no more can come, "2 chasers"
// while the main enemy may still lob shells that hatch new ones, so the count is never a false
// promise. "hold to fire" goes once the player
// has fired, and the "TAP!" hint shows at the first dodge prompt of the first level; each is
// remembered in the stored settings under its own key, so neither comes back after a restart.

#include "framework/GameSystemWithScreen.h"
#include "framework/IIniting.h"
#include "framework/IUpdating.h"
#include "game/level/GameUI.h"

#include <cstdint>
#include <string>

namespace ironroad {

class FightHudSystem : public Vantrel::GameSystemWithScreen<GameUI>, public Vantrel::IIniting, public Vantrel::IUpdating {
    IRONROAD_CLASS(FightHudSystem, Vantrel::GameSystemWithScreen<GameUI>)
public:
    static void bind(engine::ClassBuilder<FightHudSystem>& c);

    static constexpr const char* kFireHintKey = "hintFireSeen";
    static constexpr const char* kDodgeHintKey = "hintDodgeSeen";

    /// "Level 3 · 2 left" for stored index 2 and two listed enemies when they are all there
    /// is (`final`), else "Level 3 · 2 chasers" ("1 chaser").
    static std::string statusLine(int levelIndex, std::size_t enemies, bool final);

    void OnInit() override;
    void OnUpdate() override;

private:
    bool seen(const char* key) const;
    void remember(const char* key);

    bool dodgeHintShown_ = false;
    std::uint64_t startFrame_ = 0;
    // The status line last built, and what it was built from.
    std::string line_;
    int lineLevel_ = 0;
    std::size_t lineEnemies_ = 0;
    bool lineFinal_ = false;
    bool lineBuilt_ = false;
};

} // namespace ironroad
