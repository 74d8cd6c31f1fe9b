#include "game/level/LevelSpawnSystem.h"

#include "analytics/GAComponent.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "game/level/LayoutMusic.h"
#include "game/level/LevelDATACompoent.h"
#include "game/settings/GameSettings.h"
#include "framework/Bootstrap.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <limits>
#include <string>

namespace ironroad {

namespace {
constexpr std::size_t kRoadCopiesAhead = 18;
} // namespace

void LevelSpawnSystem::bind(engine::ClassBuilder<LevelSpawnSystem>& c) {
    c.field("PrefabLevel", &LevelSpawnSystem::PrefabLevel);
    c.field("level", &LevelSpawnSystem::level);
}

void LevelSpawnSystem::OnInit() {
    const int n = static_cast<int>(PrefabLevel.size());
    if (n == 0 || !player || !game) return; // a configuration fault that --validate reports
    const int L = player->Level;
    // A negative stored index (a hand-edited record) is treated like one past the last layout.
    level = (L >= n || L < 0) ? engine::sharedRandom().range(0, n) : L;
    const auto& layout = PrefabLevel[static_cast<std::size_t>(level)];
    if (!layout) return;

    // Built on the start screen, so that the fight builds nothing: what the last level spawned
    // (bullets, effects, wrecks, and its layout's copies if it is this one again), now, before
    // this layout is placed, so that another level's layout gives its copies back; and the
    // road, which copies this layout about every 5 s of the fight, for a fight of up to a
    // minute and a half, one copy a frame from the next on (the first frame stays as quick).
    world().refillPools();
    engine::SceneObject& copy = world().spawn(*layout, transform().position(), engine::kIdentityRotation);
    game->Level = copy.ref();
    tally.hitThisFrame.reserve(16); // a burst's bullets, so counting hits does not grow it
    world().reserveCopiesOverFrames(*layout, kRoadCopiesAhead);
    if (const auto* music = copy.find<LayoutMusic>()) music->apply(world());

    if (auto* ga = world().findFirst<GAComponent>()) ga->Events(GAProgressionStatus::Start, L);
    if (screen && screen->levelText) screen->levelText->text = "Level " + std::to_string(static_cast<long long>(L) + 1);
    if (screen && screen->stars) screen->stars->Show(LevelStars::stars(world(), level), LevelStars::badge(world(), level));
    if (screen && screen->totalText)
        screen->totalText->text = LevelStars::totalText(LevelStars::totalStars(world(), n), n, LevelStars::totalBadges(world(), n));
}

std::vector<float> LevelSpawnSystem::parTimes() const {
    const engine::SceneObject* placed = game ? game->Level.get() : nullptr;
    const LevelDATACompoent* data = placed ? placed->find<LevelDATACompoent>() : nullptr;
    return data ? data->parTimes : std::vector<float>{};
}

LevelStars::Award LevelSpawnSystem::recordStars(bool victory) {
    if (!victory) return {0, false, LevelStars::stars(world(), level), LevelStars::badge(world(), level), false, false};
    const bool badge = tally.challengeThroughout && GameSettings::get(world(), GameSwitch::Challenge);
    return LevelStars::record(world(), level, LevelStars::starsFor(fightSeconds(), parTimes()), badge);
}

double LevelSpawnSystem::fightSeconds() const { return tally.fightStart < 0 ? 0 : world().time().realNow() - tally.fightStart; }

double LevelSpawnSystem::recordBestTime(bool victory, bool& newBest) {
    newBest = false;
    const std::string key = kBestTimeKey + std::to_string(level);
    double best = -1;
    if (const auto stored = world().settings().get(key)) {
        // Hand-edited or damaged: no best time rather than a false one.
        char* end = nullptr;
        const double v = std::strtod(stored->c_str(), &end);
        if (end != stored->c_str() && *end == '\0' && std::isfinite(v) && v > 0) best = v;
    }
    const double fight = fightSeconds();
    if (victory && fight > 0 && (best < 0 || fight < best)) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", fight);
        world().settings().set(key, text);
        best = fight;
        newBest = true;
    }
    return best;
}

void LevelSpawnSystem::logResult(bool victory) const {
    const double fight = fightSeconds();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", fight);
    engine::log::info(engine::formatText("level result: layout {0}, {1}, fight {2} s, shots {3}, hits {4}, prompts {5}, dodges {6}",
                                         {std::to_string(level), victory ? "victory" : "defeat", seconds, std::to_string(tally.shots),
                                          std::to_string(tally.hits), std::to_string(tally.prompts), std::to_string(tally.dodges)}));
}

LevelSpawnSystem::Tally* LevelSpawnSystem::currentTally() {
    auto* levels = Vantrel::Bootstrap::GetSystem<LevelSpawnSystem>();
    return levels ? &levels->tally : nullptr;
}

void LevelSpawnSystem::AddLevelVictory() {
    if (!player || victoryAdded_) return;
    victoryAdded_ = true;
    // The largest index stays the largest rather than wrapping to a negative one.
    if (player->Level < std::numeric_limits<std::int32_t>::max()) player->Level += 1;
    // Stored now, not only by the restart: the player may close the game on the result screen.
    Vantrel::Bootstrap::SaveGame();
}

} // namespace ironroad
