#pragma once
// Small components for the engine core tests: they write every step they receive to one
// journal so a test can compare the order of steps across objects and classes.

#include "engine/Component.h"
#include "engine/World.h"

#include <string>
#include <vector>

namespace coretest {

inline std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

/// Writes "<label>:<step>" for each step. `label` defaults to the object's name.
class Probe : public engine::Component {
    IRONROAD_CLASS(Probe, engine::Component)
public:
    static void bind(engine::ClassBuilder<Probe>& c) {
        c.field("label", &Probe::label);
        c.field("recordFrames", &Probe::recordFrames);
    }
    std::string label;
    bool recordFrames = true;
    int frames = 0;
    int physicsSteps = 0;

protected:
    std::string who() const { return label.empty() ? object().name() : label; }
    void note(const char* step) const { journal().push_back(who() + ":" + step); }
    void onCreated() override { note("created"); }
    void onEnabled() override { note("enabled"); }
    void onDisabled() override { note("disabled"); }
    void onFirstRun() override { note("first"); }
    void onFrame() override {
        ++frames;
        if (recordFrames) note("frame");
    }
    void onPhysicsStep() override {
        ++physicsSteps;
        if (recordFrames) note("physics");
    }
    void onDestroyed() override { note("destroyed"); }
};

/// The same steps at run order -10 and 50, to see the run order at work.
class EarlyProbe : public Probe {
    IRONROAD_CLASS(EarlyProbe, Probe)
public:
    static void bind(engine::ClassBuilder<EarlyProbe>& c) { c.runOrder(-10); }
};

class LateProbe : public Probe {
    IRONROAD_CLASS(LateProbe, Probe)
public:
    static void bind(engine::ClassBuilder<LateProbe>& c) { c.runOrder(50); }
};

/// A component with one field of each authorable kind, references included.
enum class Mood { Calm = 1, Angry = 5 };

class Holder : public engine::Component {
    IRONROAD_CLASS(Holder, engine::Component)
public:
    static void bind(engine::ClassBuilder<Holder>& c);
    int count = 0;
    float speed = 0;
    std::string text;
    bool flag = false;
    Mood mood = Mood::Calm;
    engine::Vec3 offset{0, 0, 0};
    std::vector<int> numbers;
    engine::Ref<engine::SceneObject> target;
    engine::Ref<Probe> probe;
    std::shared_ptr<const engine::Template> prefab;

private:
    int secret = 0;  // authored although private
public:
    int secretValue() const { return secret; }
};

inline void Holder::bind(engine::ClassBuilder<Holder>& c) {
    engine::registerEnum<Mood>("Mood", {{"Calm", Mood::Calm}, {"Angry", Mood::Angry}});
    c.field("count", &Holder::count);
    c.field("speed", &Holder::speed);
    c.field("text", &Holder::text);
    c.field("flag", &Holder::flag);
    c.field("mood", &Holder::mood);
    c.field("offset", &Holder::offset);
    c.field("numbers", &Holder::numbers);
    c.field("target", &Holder::target);
    c.field("probe", &Holder::probe);
    c.field("prefab", &Holder::prefab);
    c.field("secret", &Holder::secret, engine::Access::Private);
}

/// Abstract: must not be placed by data.
class AbstractPart : public engine::Component {
    IRONROAD_CLASS(AbstractPart, engine::Component)
public:
    virtual void act() = 0;
};

inline void registerFixtures() {
    Probe::staticClass();
    EarlyProbe::staticClass();
    LateProbe::staticClass();
    Holder::staticClass();
    AbstractPart::staticClass();
}

} // namespace coretest
