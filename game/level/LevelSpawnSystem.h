#pragma once
// Places the layout for the stored level index (a random one past the last layout), shows
// "Level N" with the layout's stars and the stars' total on the start screen and reports the
// level start.

#include "engine/Assets.h"
#include "framework/GameSystemWithScreen.h"
#include "framework/IIniting.h"
#include "game/level/LevelStars.h"
#include "game/level/MenuUI.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace ironroad {

class LevelSpawnSystem : public Vantrel::GameSystemWithScreen<MenuUI>, public Vantrel::IIniting {
    IRONROAD_CLASS(LevelSpawnSystem, Vantrel::GameSystemWithScreen<MenuUI>)
public:
    static void bind(engine::ClassBuilder<LevelSpawnSystem>& c);

    void OnInit() override;
    /// Raises the player's level by one (the largest index stays as it is) and saves the record;
    /// once per level: a later call for the same victory does nothing.
    void AddLevelVictory();

    /// Level layouts in play order; entry i is the layout of level index i.
    std::vector<std::shared_ptr<const engine::Template>> PrefabLevel;
    /// Index into PrefabLevel of the layout placed this time.
    int level = 0;

    /// What the level's play came to, logged in one line when it ends (for balance reports).
    struct Tally {
        int shots = 0, hits = 0;     ///< the truck's bullets fired, and those that hit an enemy
        int prompts = 0, dodges = 0; ///< dodge windows opened, and dodged in time
        double fightStart = -1;      ///< real seconds of the world when the fight began
        /// Every dodge window so far opened in Challenge, and the fight began in it: what the
        /// badge asks, so a switch to Classic for one dodge does not earn it.
        bool challengeThroughout = true;
        /// A bullet touching two parts of an enemy in one frame (it goes at the frame's end)
        /// counts once.
        void countHit(const engine::SceneObject& bullet, std::uint64_t frame) {
            if (frame != hitFrame) hitFrame = frame, hitThisFrame.clear();
            if (std::find(hitThisFrame.begin(), hitThisFrame.end(), &bullet) != hitThisFrame.end()) return;
            hitThisFrame.push_back(&bullet);
            ++hits;
        }
        std::uint64_t hitFrame = 0;
        std::vector<const engine::SceneObject*> hitThisFrame;
    };
    Tally tally;
    /// "level result: layout L, victory|defeat, fight S s, shots N, hits N, prompts N, dodges N".
    void logResult(bool victory) const;
    /// Real seconds since the fight began; 0 before it did.
    double fightSeconds() const;
    /// After a victory, keeps the fight's time as the layout's best when it beats it (stored
    /// under kBestTimeKey followed by the layout index, in seconds, never in the player
    /// record). The best time so far, negative when the layout has none; `newBest` tells
    /// whether this fight set it.
    double recordBestTime(bool victory, bool& newBest);
    static constexpr const char* kBestTimeKey = "bestTime.";
    /// After a victory, the stars its time earns on this layout and the badge when it was fought
    /// in Challenge throughout, kept when they beat the stored ones (LevelStars). What the layout
    /// holds now; nothing is stored after a loss.
    LevelStars::Award recordStars(bool victory);
    /// The layout's par times (from the placed copy), empty when it has none.
    std::vector<float> parTimes() const;
    /// The scene's level spawner's tally, or null.
    static Tally* currentTally();

private:
    bool victoryAdded_ = false;
};

} // namespace ironroad
