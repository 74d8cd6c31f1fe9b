// The injector's field rule: by declared type, last matching record wins, registered systems only.

#include "FrameworkFixture.h"

#include "framework/InjectionsInstaller.h"

using namespace Vantrel;

namespace fwtest {
namespace {

class InjectionsInstallerTest : public FrameworkTest {};

TEST_F(InjectionsInstallerTest, FieldsOfTheSystemsOwnClassOfEveryAccessAreFilledButNotPrivateBaseFields) {
    start(
        scene(state("Menu", "", sys("DerivedWithPrivate")) + "," + state("Game", "", sys("Probe1", "", "Off") + "," + sys("NotASystem"))) +
        "");
    auto& d = component<DerivedWithPrivate>("MenuState/DerivedWithPrivate");
    const auto& game = Bootstrap::itemsToInject.back();
    EXPECT_EQ(d.mineRecord(), game);      // private to the system itself
    EXPECT_EQ(d.gameRecord(), game);      // protected, inherited from GameSystem
    EXPECT_EQ(d.hiddenRecord(), nullptr); // private to a base class
    EXPECT_EQ(d.anyRecord, game);         // a general type takes the last record of all
    EXPECT_EQ(component<NotASystem>("GameState/NotASystem").game, nullptr);
}

TEST_F(InjectionsInstallerTest, SystemsTheInstallerSkippedGetNothing) {
    start(scene(state("Menu", "", R"({"name": "Off", "active": false, "components": [{"class": "Probe1"}]})")));
    auto& off = *t.object("MenuState/Off").find<P1>();
    EXPECT_EQ(off.gameRecord(), nullptr);
    EXPECT_EQ(off.playerRecord(), nullptr);
}

TEST_F(InjectionsInstallerTest, AdditionalInjectionsComeLastAndWin) {
    std::string s = scene(state("Menu", "", sys("Probe1")));
    const std::string injector = R"({"class": "InjectionsInstaller"})";
    s.replace(s.find(injector), injector.size(),
              R"({"class": "InjectionsInstaller", "additionalInjections": [{"resource": "OtherConfig"}]})");
    start(s);
    auto other = t->assets().loadResource("OtherConfig");
    EXPECT_EQ(component<P1>("MenuState/Probe1").configRecord(), other);
    EXPECT_NE(Bootstrap::itemsToInject[1], other);
}

TEST_F(InjectionsInstallerTest, NothingToInjectChangesNothing) {
    load(scene(state("Menu", "", sys("Probe1"))));
    auto& p1 = component<P1>("MenuState/Probe1");
    InjectionsInstaller::Inject({&p1}, {});
    EXPECT_EQ(p1.gameRecord(), nullptr);
    // Null records and null systems are passed over.
    auto game = std::make_shared<GameData>();
    InjectionsInstaller::Inject({nullptr, &p1}, {game, nullptr});
    EXPECT_EQ(p1.gameRecord(), game);
}

} // namespace
} // namespace fwtest
