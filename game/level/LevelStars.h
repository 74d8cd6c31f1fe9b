#pragma once
// Stars and the Challenge badge per layout, kept in the stored settings apart from the player
// record: "stars.L" holds the best star count won on layout L ("1" to "3"), "badge.L" is "1"
// once a fight on it was won in Challenge. A victory earns one to three stars by its time against
// the layout's par times (LevelDATACompoent::parTimes); stored values only ever go up.

#include <string>
#include <vector>

namespace engine {
class World;
}

namespace ironroad {

class LevelStars {
public:
    static constexpr const char* kStarsKey = "stars.";
    static constexpr const char* kBadgeKey = "badge.";
    static constexpr int kMaxStars = 3;

    /// Stars a victory in `seconds` earns: three within parTimes[0], two within parTimes[1],
    /// one otherwise (also when the layout has no usable par times).
    static int starsFor(double seconds, const std::vector<float>& parTimes);

    /// The stored best on a layout: 0 to 3 stars (0 for none or a damaged value), and the badge.
    static int stars(engine::World& world, int layout);
    static bool badge(engine::World& world, int layout);

    struct Award {
        int won = 0;                              ///< stars this fight earned (0 after a loss)
        bool badgeWon = false;                    ///< this fight earned the badge
        int stars = 0;                            ///< the layout's best after this fight
        bool badge = false;                       ///< the layout's badge after this fight
        bool moreStars = false, newBadge = false; ///< this fight raised them
    };
    /// Keeps `won` stars and the badge when they beat what is stored, and says what the layout
    /// holds now.
    static Award record(engine::World& world, int layout, int won, bool badgeWon);

    /// Stars and badges over layouts 0 to layouts - 1.
    static int totalStars(engine::World& world, int layouts);
    static int totalBadges(engine::World& world, int layouts);
    /// "12 of 30 stars", with " · 2 badges" once there is one.
    static std::string totalText(int stars, int layouts, int badges);
};

} // namespace ironroad
