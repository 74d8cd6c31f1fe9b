// Stars and the Challenge badge: what a victory earns against its layout's par times, kept
// best-of under their own keys apart from the player record, and shown on the result panel and
// on the next start screen.

#include "GameFixture.h"

#include "engine/SettingsStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/combat/AttackEnemySystem.h"
#include "game/combat/HealthEmpity.h"
#include "game/combat/UvorotAttackEnemySystem.h"
#include "game/level/FinishjUI.h"
#include "game/level/LevelStars.h"
#include "game/level/MenuUI.h"
#include "game/settings/GameSettings.h"

#include <cmath>

namespace ironroad::testing {
namespace {

using Vantrel::Bootstrap;
using Vantrel::EGamestate;

using Stars = GameFixture;

const nlohmann::json kPar = {{"parTimes", {1, 3}}};

void killAll(Stars& f) {
    while (!f.game().Enemys.empty()) {
        engine::SceneObject& enemy = *f.game().Enemys.at(0)->EnemyObject;
        engine::SceneObject& bullet = f.projectile(true, enemy.transform().position());
        enemy.find<HealthEmpity>()->BulletChange(enemy.transform(), bullet.transform());
    }
}

/// Wins a fight of `frames` frames of 0.02 s and returns the result screen.
FinishjUI& win(Stars& f, int frames) {
    f.startFight(kPar);
    f.step(frames);
    killAll(f);
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Finish);
    return *f.world().findFirst<FinishjUI>();
}

/// The number of lit stars in a row (by colour: the result panel's fade-in runs the alphas).
int lit(const StarsUI& row) {
    int n = 0;
    for (const auto& star : row.stars) {
        const engine::Color& c = star->color;
        n += c.r == row.litColor.r && c.g == row.litColor.g && c.b == row.litColor.b;
    }
    return n;
}

std::optional<std::string> stored(Stars& f, const char* prefix) { return f.world().settings().get(std::string(prefix) + "0"); }

TEST(LevelStarsRules, AVictoryEarnsStarsByItsTimeAndThePanelNamesTheNextStar) {
    struct Case {
        double seconds;
        std::vector<float> par;
        int stars;
        const char* line;
    };
    const Case cases[] = {
        {10, {30, 40}, 3, "3 stars!"},
        {30, {30, 40}, 3, "3 stars!"}, // on the par time itself
        {30.5, {30, 40}, 2, "2 stars \u00b7 3 within 30.0 s"},
        {40, {30, 40}, 2, "2 stars \u00b7 3 within 30.0 s"},
        {41, {30, 40}, 1, "1 star \u00b7 2 within 40.0 s"},
        {5, {}, 1, "1 star"}, // no par times: every victory is worth one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(LevelStars::starsFor(c.seconds, c.par), c.stars);
        EXPECT_EQ(FinishjUI::starsText(c.stars, c.par), c.line);
    }
    EXPECT_EQ(LevelStars::totalText(7, 10, 0), "7 of 30 stars");
    EXPECT_EQ(LevelStars::totalText(7, 10, 1), "7 of 30 stars \u00b7 1 badge");
}

TEST_F(Stars, AVictorysStarsAreKeptBestOfUnderTheirOwnKeyAndShownOnThePanelAndTheNextStart) {
    FinishjUI& two = win(*this, 100); // 2 s against [1, 3]
    EXPECT_EQ(lit(*two.stars), 2);
    EXPECT_FALSE(two.stars->badge->activeSelf());
    EXPECT_EQ(two.starsLine->text, "2 stars \u00b7 3 within 1.0 s");
    EXPECT_EQ(stored(*this, LevelStars::kStarsKey), "2");
    EXPECT_FALSE(stored(*this, LevelStars::kBadgeKey)) << "won in Classic";
    EXPECT_EQ(world().settings().get("saveKey").value_or("").find("star"), std::string::npos);

    FinishjUI& one = win(*this, 200); // slower: the panel shows this fight's one star, the stored two stay
    EXPECT_EQ(lit(*one.stars), 1);
    EXPECT_EQ(stored(*this, LevelStars::kStarsKey), "2");

    start(kPar); // the start screen shows the layout's best and the total over the layouts
    const MenuUI& menu = *world().findFirst<MenuUI>();
    EXPECT_EQ(lit(*menu.stars), 2);
    EXPECT_EQ(menu.totalText->text, "2 of 3 stars");

    FinishjUI& three = win(*this, 20);
    EXPECT_EQ(lit(*three.stars), 3);
    EXPECT_EQ(three.starsLine->text, "3 stars!");
    EXPECT_EQ(stored(*this, LevelStars::kStarsKey), "3");
}

TEST_F(Stars, ALossStoresNothingAndADamagedValueCountsAsNone) {
    world().settings().set(std::string(LevelStars::kStarsKey) + "0", "9");
    startFight(kPar);
    EXPECT_EQ(lit(*world().findFirst<MenuUI>()->stars), 0) << "a hand-edited value is no stars";
    step(50);
    system<AttackEnemySystem>().Attack(*game().Enemys.at(0)->EnemyObject);
    step(30);
    ASSERT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Finish);
    EXPECT_EQ(world().findFirst<FinishjUI>()->starsLine->text, "");
    EXPECT_EQ(stored(*this, LevelStars::kStarsKey), "9");

    win(*this, 200); // the next victory writes a sound value over it
    EXPECT_EQ(stored(*this, LevelStars::kStarsKey), "1");
}

TEST_F(Stars, TheBadgeNeedsChallengeFromTheFightsStartThroughEveryDodgeWindow) {
    struct Case {
        const char* name;
        bool atStart;        // the mode when the fight begins
        bool dodgeInClassic; // a dodge window opens while the mode is Classic
        bool badge;
    };
    for (const Case& c : {Case{"Challenge throughout", true, false, true}, Case{"switched on mid-fight", false, false, false},
                          Case{"one dodge in Classic", true, true, false}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        GameSettings::set(world(), GameSwitch::Challenge, c.atStart);
        startFight(kPar);
        step(20);
        if (c.dodgeInClassic) {
            GameSettings::set(world(), GameSwitch::Challenge, false);
            system<UvorotAttackEnemySystem>().ChangeTriggerCar(*game().Enemys.at(0)->EnemyObject);
            step();
            tap();
            step(80);
        }
        GameSettings::set(world(), GameSwitch::Challenge, true);
        killAll(*this);
        ASSERT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Finish);
        EXPECT_EQ(stored(*this, LevelStars::kBadgeKey).has_value(), c.badge);
        EXPECT_EQ(world().findFirst<FinishjUI>()->stars->badge->activeSelf(), c.badge);
    }
}

} // namespace
} // namespace ironroad::testing
