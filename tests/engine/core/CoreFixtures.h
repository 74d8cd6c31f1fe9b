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
class CoreProbe : public engine::Component {
    IRONROAD_CLASS(CoreProbe, engine::Component)
public:
    static void bind(engine::ClassBuilder<CoreProbe>& c) {
        c.field("label", &CoreProbe::label);
        c.field("recordFrames", &CoreProbe::recordFrames);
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
class CoreEarlyProbe : public CoreProbe {
    IRONROAD_CLASS(CoreEarlyProbe, CoreProbe)
public:
    static void bind(engine::ClassBuilder<CoreEarlyProbe>& c) { c.runOrder(-10); }
};

class CoreLateProbe : public CoreProbe {
    IRONROAD_CLASS(CoreLateProbe, CoreProbe)
public:
    static void bind(engine::ClassBuilder<CoreLateProbe>& c) { c.runOrder(50); }
};

/// A component with one field of each authorable kind, references included.
enum class Mood { Calm = 1, Angry = 5 };

class CoreHolder : public engine::Component {
    IRONROAD_CLASS(CoreHolder, engine::Component)
public:
    static void bind(engine::ClassBuilder<CoreHolder>& c);
    int count = 0;
    float speed = 0;
    std::string text;
    bool flag = false;
    Mood mood = Mood::Calm;
    engine::Vec3 offset{0, 0, 0};
    std::vector<int> numbers;
    engine::Ref<engine::SceneObject> target;
    engine::Ref<CoreProbe> probe;
    std::shared_ptr<const engine::Template> prefab;

private:
    int secret = 0; // authored although private
public:
    int secretValue() const { return secret; }
};

inline void CoreHolder::bind(engine::ClassBuilder<CoreHolder>& c) {
    engine::registerEnum<Mood>("Mood", {{"Calm", Mood::Calm}, {"Angry", Mood::Angry}});
    c.field("count", &CoreHolder::count);
    c.field("speed", &CoreHolder::speed);
    c.field("text", &CoreHolder::text);
    c.field("flag", &CoreHolder::flag);
    c.field("mood", &CoreHolder::mood);
    c.field("offset", &CoreHolder::offset);
    c.field("numbers", &CoreHolder::numbers);
    c.field("target", &CoreHolder::target);
    c.field("probe", &CoreHolder::probe);
    c.field("prefab", &CoreHolder::prefab);
    c.field("secret", &CoreHolder::secret, engine::Access::Private);
}

/// Abstract: must not be placed by data.
class CoreAbstractPart : public engine::Component {
    IRONROAD_CLASS(CoreAbstractPart, engine::Component)
public:
    virtual void act() = 0;
};

inline void registerFixtures() {
    engine::registerClass<CoreProbe>();
    engine::registerClass<CoreEarlyProbe>();
    engine::registerClass<CoreLateProbe>();
    engine::registerClass<CoreHolder>();
    engine::registerClass<CoreAbstractPart>();
}

} // namespace coretest
