/*
 * Turns a winning time into stars and keeps the best result per layout as short text settings, one
 * key for the stars and one for the badge. Recording a victory first reads the stored values,
 * writes only what improves on them, and returns both what was won and what now stands. The totals
 * use the same readers, so a damaged entry adds nothing to them.
 */
#include "game/level/LevelStars.h"

#include "engine/SettingsStore.h"
#include "engine/World.h"

#include <cmath>

namespace ironroad {

namespace {

std::string keyOf(const char* prefix, int layout) {
    std::string key(prefix);
    key += std::to_string(layout);
    return key;
}

} // namespace

int LevelStars::starsFor(double seconds, const std::vector<float>& parTimes) {
    int stars = 1;
    // parTimes[0] earns three stars, parTimes[1] two; --validate insists on two rising times.
    for (std::size_t i = 0; i < parTimes.size() && i + 1 < kMaxStars; ++i)
        if (std::isfinite(parTimes[i]) && seconds <= parTimes[i]) {
            // Index 0 gives 3 - 0 = 3 and index 1 gives 3 - 1 = 2: with par times 20 and 30, a
            // fight of 25 s misses the first and earns two.
            stars = kMaxStars - static_cast<int>(i);
            break;
        }
    return stars;
}

int LevelStars::stars(engine::World& world, int layout) {
    const auto stored = world.settings().get(keyOf(kStarsKey, layout));
    // A hand-edited or damaged value counts as none, so the next victory writes a sound one.
    if (!stored || stored->size() != 1 || (*stored)[0] < '1' || (*stored)[0] > '0' + kMaxStars) return 0;
    return (*stored)[0] - '0';
}

// An unset key compares unequal to "1", so it reads as no badge.
bool LevelStars::badge(engine::World& world, int layout) { return world.settings().get(keyOf(kBadgeKey, layout)) == "1"; }

LevelStars::Award LevelStars::record(engine::World& world, int layout, int won, bool badgeWon) {
    Award a;
    // The cap keeps the stored value a single digit that stars() accepts; a larger one would be
    // written and then read back as none.
    if (won > kMaxStars) won = kMaxStars;
    a.won = won;
    a.badgeWon = badgeWon;
    a.stars = stars(world, layout);
    a.badge = badge(world, layout);
    if (won > a.stars) {
        world.settings().set(keyOf(kStarsKey, layout), std::string(1, static_cast<char>('0' + won)));
        a.stars = won;
        a.moreStars = true;
    }
    if (badgeWon && !a.badge) {
        world.settings().set(keyOf(kBadgeKey, layout), "1");
        a.badge = a.newBadge = true;
    }
    return a;
}

int LevelStars::totalStars(engine::World& world, int layouts) {
    int total = 0;
    for (int i = 0; i < layouts; ++i) total += stars(world, i);
    return total;
}

int LevelStars::totalBadges(engine::World& world, int layouts) {
    int total = 0;
    for (int i = 0; i < layouts; ++i) total += badge(world, i);
    return total;
}

std::string LevelStars::totalText(int stars, int layouts, int badges) {
    std::string text = std::to_string(stars);
    text += " of ";
    text += std::to_string(layouts * kMaxStars);
    text += " stars";
    if (badges > 0) {
        text += " \u00b7 ";
        text += std::to_string(badges);
        text += badges == 1 ? " badge" : " badges";
    }
    return text;
}

} // namespace ironroad
