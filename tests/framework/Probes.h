#pragma once
// Test systems and components that write what happens to them into one journal.

#include "engine/Component.h"
#include "framework/Bootstrap.h"
#include "framework/GameSystem.h"
#include "framework/GameSystemWithScreen.h"
#include "framework/IDisposing.h"
#include "framework/IFixedUpdating.h"
#include "framework/IIniting.h"
#include "framework/IUpdating.h"
#include "framework/ui/UIScreen.h"

#include <string>
#include <vector>

namespace fwtest {

/// Every note since the last clear, "P1.init" style.
std::vector<std::string>& journal();
void note(const std::string& entry);
/// The entries ending with `suffix` (".update"), in order.
std::vector<std::string> journalOf(const std::string& suffix);

/// Registers every test class with the class registry.
void registerProbes();

/// A system with every lifecycle step. On its changeOnUpdate-th OnUpdate it requests changeTo.
template <int N> class Probe : public Vantrel::GameSystem,
                               public Vantrel::IIniting,
                               public Vantrel::IUpdating,
                               public Vantrel::IFixedUpdating,
                               public Vantrel::IDisposing {
    IRONROAD_CLASS_NAMED(Probe, "Probe" + std::to_string(N), Vantrel::GameSystem)
public:
    static void bind(engine::ClassBuilder<Probe>& c) {
        c.field("changeOnUpdate", &Probe::changeOnUpdate);
        c.field("changeTo", &Probe::changeTo);
    }
    static std::string tag() { return "P" + std::to_string(N); }

    void OnInit() override {
        note(tag() + ".init");
        injectedAtInit = player && config && game;
    }
    void OnUpdate() override {
        note(tag() + ".update");
        if (++updates == changeOnUpdate) {
            Vantrel::Bootstrap::ChangeGameState(changeTo);
            stateAfterChange = Vantrel::Bootstrap::GetCurrentGamestate();
            journalAfterChange = journal();
        }
    }
    void OnFixedUpdate() override { note(tag() + ".fixed"); }
    void OnDispose() override { note(tag() + ".dispose"); }

    const std::shared_ptr<Vantrel::PlayerData>& playerRecord() const { return player; }
    const std::shared_ptr<Vantrel::GameConfig>& configRecord() const { return config; }
    const std::shared_ptr<Vantrel::GameData>& gameRecord() const { return game; }

    int changeOnUpdate = -1;
    Vantrel::EGamestate changeTo{};
    int updates = 0;
    bool injectedAtFirstRun = true;
    bool injectedAtInit = false;
    Vantrel::EGamestate stateAfterChange{};
    std::vector<std::string> journalAfterChange;

protected:
    void onFirstRun() override {
        note(tag() + ".firstRun");
        injectedAtFirstRun = player || config || game;
    }
};

using P1 = Probe<1>;
using P2 = Probe<2>;
using P3 = Probe<3>;
using P4 = Probe<4>;
using P5 = Probe<5>;

/// A system that implements no lifecycle step.
class Inert : public Vantrel::GameSystem {
    IRONROAD_CLASS(Inert, Vantrel::GameSystem)
};

/// Records its first run; runs after the injector (100) and before Bootstrap (500).
class LateProbe : public engine::Component {
    IRONROAD_CLASS(LateProbe, engine::Component)
public:
    static void bind(engine::ClassBuilder<LateProbe>& c) { c.runOrder(200); }
    Vantrel::EGamestate currentAtFirstRun{};
    bool currentEnteredAtFirstRun = true;

protected:
    void onFirstRun() override;
};

/// Notes "unload" when its scene goes.
class UnloadProbe : public engine::Component {
    IRONROAD_CLASS(UnloadProbe, engine::Component)

protected:
    void onDestroyed() override { note("unload"); }
};

/// A base system with a private record field (not injectable into derived systems).
class BaseWithPrivate : public Vantrel::GameSystem {
    IRONROAD_CLASS(BaseWithPrivate, Vantrel::GameSystem)
public:
    static void bind(engine::ClassBuilder<BaseWithPrivate>& c) { c.field("hidden", &BaseWithPrivate::hidden, engine::Access::Private); }
    const std::shared_ptr<Vantrel::GameData>& hiddenRecord() const { return hidden; }

private:
    std::shared_ptr<Vantrel::GameData> hidden;
};

class DerivedWithPrivate : public BaseWithPrivate, public Vantrel::IIniting {
    IRONROAD_CLASS(DerivedWithPrivate, BaseWithPrivate)
public:
    static void bind(engine::ClassBuilder<DerivedWithPrivate>& c) {
        c.field("mine", &DerivedWithPrivate::mine, engine::Access::Private);
        c.field("anyRecord", &DerivedWithPrivate::anyRecord);
    }
    void OnInit() override {}
    const std::shared_ptr<Vantrel::GameData>& mineRecord() const { return mine; }
    const std::shared_ptr<Vantrel::GameData>& gameRecord() const { return game; }
    /// Declared with the general type: receives the last record of all.
    std::shared_ptr<engine::Object> anyRecord;

private:
    std::shared_ptr<Vantrel::GameData> mine;
};

/// A component that is not a system but has a record field.
class NotASystem : public engine::Component {
    IRONROAD_CLASS(NotASystem, engine::Component)
public:
    static void bind(engine::ClassBuilder<NotASystem>& c) { c.field("game", &NotASystem::game); }
    std::shared_ptr<Vantrel::GameData> game;
};

class ScreenA : public Vantrel::UIScreen {
    IRONROAD_CLASS(ScreenA, Vantrel::UIScreen)
};

class ScreenB : public Vantrel::UIScreen {
    IRONROAD_CLASS(ScreenB, Vantrel::UIScreen)
};

/// Binds ScreenA at its first run.
class ScreenUser : public Vantrel::GameSystemWithScreen<ScreenA>, public Vantrel::IIniting {
    IRONROAD_CLASS(ScreenUser, Vantrel::GameSystemWithScreen<ScreenA>)
public:
    void OnInit() override { screenAtInit = screen.get(); }
    ScreenA* boundScreen() const { return screen.get(); }
    ScreenA* screenAtInit = nullptr;
};

} // namespace fwtest
