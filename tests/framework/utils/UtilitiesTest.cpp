/*
 * Exercises the list, type-store, command, singleton, camera, collision-event and by-name member
 * helpers on small inputs with known results. Cases that need no scene run as plain tests. Those
 * that need components share a fixture that registers classes first, loads inline JSON into its
 * own world, steps it, then looks at objects, events or the log. Singleton instances, the step
 * counter and members added to a class are static state that outlives a test, so the singleton
 * tests end by clearing the world, and the counter is zeroed before use.
 */
#include "engine/EngineTypes.h"
#include "engine/camera/Camera.h"
#include "tests/support/TestWorld.h"
#include "framework/pooling/PoolingTypes.h"
#include "framework/utils/CameraInstaller.h"
#include "framework/utils/CollectionExtensions.h"
#include "framework/utils/CollisionListener2D.h"
#include "framework/utils/CommandProcessor.h"
#include "framework/utils/DontDestroySingleton.h"
#include "framework/utils/QuillbexExtensions.h"
#include "framework/utils/ReflectionExtensions.h"
#include "framework/utils/Singleton.h"
#include "framework/utils/TypeRepository.h"

#include <gtest/gtest.h>

#include <set>

using namespace engine;
using namespace Vantrel;

namespace {

// --- list helpers -----------------------------------------------------------------------------

TEST(CollectionExtensionsTest, PushKeepsTheNewestItemsOldestFirst) {
    struct Case {
        std::vector<std::string> before;
        int maxCount;
        std::vector<std::string> after;
    };
    // The third row tells this apart from a plain append: "a" leaves, then "d" ends up at index
    // maxCount - 1 = 2, ahead of "e", so the list stays four long.
    const Case cases[] = {
        {{"a", "b", "c"}, 3, {"b", "c", "d"}},
        {{"a", "b"}, 3, {"a", "b", "d"}},
        {{"a", "b", "c", "e"}, 3, {"b", "c", "d", "e"}}, // entries past maxCount-1 stay
        {{}, 1, {"d"}},
        {{"a"}, 1, {"d"}},
    };
    for (const Case& c : cases) {
        // Push edits the list in place and the cases are const, so each round works on a copy.
        auto list = c.before;
        CollectionExtensions::Push(list, std::string("d"), c.maxCount);
        EXPECT_EQ(list, c.after);
    }
    // A limit of 0 is refused with an exception instead of emptying the list.
    std::vector<int> v{1};
    EXPECT_THROW(CollectionExtensions::Push(v, 2, 0), std::invalid_argument);
}

TEST(CollectionExtensionsTest, GetRandomDrawsFromTheRangeAndReportsTheIndex) {
    // The fixed seed makes the 200 draws repeatable, so the check on the drawn set cannot pass one
    // day and fail the next.
    sharedRandom().setSeed(3);
    const std::vector<int> list{10, 11, 12, 13, 14};
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        int index = -1;
        // With 2 and 0 as bounds the draws come from indexes 2 to 4, so the 0 does not cut the
        // range short. The index comes back through the second argument and must point at the
        // returned value.
        int v = CollectionExtensions::GetRandom(list, index, 2, 0);
        EXPECT_EQ(v, list[static_cast<std::size_t>(index)]);
        seen.insert(v);
    }
    // Equality checks both directions: 10 and 11 are never drawn, and 12, 13 and 14 each turn up
    // at least once.
    EXPECT_EQ(seen, (std::set<int>{12, 13, 14}));
    EXPECT_THROW(CollectionExtensions::GetRandom(std::vector<int>{}), std::out_of_range);
    // A bound of 9 lies past the five entries and throws, just as an empty list does.
    EXPECT_THROW(CollectionExtensions::GetRandom(list, 0, 9), std::out_of_range);
}

// --- type repository, commands ----------------------------------------------------------------

struct Base {
    virtual ~Base() = default;
    int v = 0;
};
struct Derived : Base {};

// The type argument is the key, whatever the stored object really is: one repository of Base
// pointers holds separate entries for Derived, Base and int.
TEST(TypeRepositoryTest, StoresOneValuePerTypeArgument) {
    TypeRepository<std::shared_ptr<Base>> repo;
    repo.OverrideData<Derived>(std::make_shared<Derived>());
    EXPECT_FALSE(repo.HasType<Derived>()); // override never adds
    auto first = std::make_shared<Derived>();
    repo.TryCreateData<Derived>(first);
    // The key is taken by now, so this second value is dropped; the next line compares pointers to
    // prove that the first one stayed.
    repo.TryCreateData<Derived>(std::make_shared<Derived>());
    EXPECT_EQ(repo.Get<Derived>(), first);
    repo.TryCreateData<Base>(std::make_shared<Base>());
    repo.TryCreateData<int>(std::make_shared<Base>());
    EXPECT_EQ(repo.Get<Base>()->v, 0);
    auto replacement = std::make_shared<Derived>();
    repo.OverrideData<Derived>(replacement);
    EXPECT_EQ(repo.Get<Derived>(), replacement);
    // The entry goes although the argument is null and the stored pointer is not: the type alone
    // picks what is removed.
    repo.Remove<Derived>(nullptr);
    EXPECT_FALSE(repo.HasType<Derived>());
    EXPECT_THROW(repo.Get<Derived>(), std::out_of_range);

    // With std::any as storage a mismatch can occur between key and value. It reads as null,
    // whereas an absent key throws, as above.
    TypeRepository<std::any> anyRepo;
    anyRepo.TryCreateData<int>(std::string("not an int"));
    EXPECT_EQ(anyRepo.Get<int>(), nullptr); // stored value is not a T: empty
}

TEST(CommandProcessorTest, UndoTakesBackTheOldestCommand) {
    // Execute and Undo append to one shared string, so a single comparison checks both which
    // commands ran and in what order.
    struct Cmd : ICommand {
        std::string name;
        std::string* log;
        Cmd(std::string n, std::string* l) : name(std::move(n)), log(l) {}
        void Execute() override { *log += "+" + name; }
        void Undo() override { *log += "-" + name; }
    };
    std::string log;
    CommandProcessor p(1);
    p.Process(std::make_shared<Cmd>("A", &log));
    p.Process(std::make_shared<Cmd>("B", &log));
    p.Process(std::make_shared<Cmd>("C", &log)); // maxCount is no limit
    p.Undo();
    // Process ran each command at once, and Undo took A from the front of the queue.
    // Last-in-first-out undo would have ended in -C here.
    EXPECT_EQ(log, "+A+B+C-A");
    EXPECT_EQ(p.Count(), 2u);
    p.Undo();
    p.Undo();
    p.Undo(); // empty: nothing
    EXPECT_EQ(log, "+A+B+C-A-B-C");
}

// --- components ---------------------------------------------------------------------------------

class SoloMusic : public Singleton<SoloMusic> {
    // A plain singleton: a second copy may live beside the first, which stays the instance. With
    // KeptHub the latecomer's whole object is destroyed.
    IRONROAD_CLASS(SoloMusic, Singleton<SoloMusic>)
};
class KeptHub : public DontDestroySingleton<KeptHub> {
    IRONROAD_CLASS(KeptHub, DontDestroySingleton<KeptHub>)
};

// Counts, class-wide, the steps its instances take (they may be freed before they are read).
class StepCounter : public Component {
    IRONROAD_CLASS(StepCounter, Component)
public:
    // Shared by all instances and tests, so a test must zero it before it counts.
    static inline int steps = 0;

protected:
    void onFirstRun() override { ++steps; }
    void onFrame() override { ++steps; }
    void onPhysicsStep() override { ++steps; }
    void onFocusChanged(bool) override { ++steps; }
};

// Reads the camera's field of view at its first run, between the run-order-0 components and the installers.
class FovReader : public Component {
    IRONROAD_CLASS(FovReader, Component)
public:
    // Lower run orders go first: 5 falls after the default 0 and before the installer's 10, so the
    // reader sees the camera before it is rescaled.
    static void bind(ClassBuilder<FovReader>& c) { c.runOrder(5); }
    float seen = 0;

protected:
    // The camera is dereferenced unchecked, so a scene with a FovReader must also hold a Camera.
    void onFirstRun() override { seen = world().findFirst<Camera>()->fieldOfView; }
};

enum class Color3 { Red = 1, Green = 2 };

class Utilities : public ::testing::Test {
protected:
    // Registration must come before loadInline, which names component classes as strings. The
    // 1080x2340 screen set here is the one the camera test's expected numbers are based on.
    void SetUp() override {
        registerEngineTypes();
        registerPoolingAndUtilityTypes();
        engine::registerClass<SoloMusic>();
        engine::registerClass<KeptHub>();
        engine::registerClass<StepCounter>();
        engine::registerClass<FovReader>();
        registerEnum<Color3>("Color3", {{"Red", Color3::Red}, {"Green", Color3::Green}});
        t.world().screen().setSize(1080, 2340);
    }
    TestWorld t;
};

TEST_F(Utilities, SingletonsRegisterTheFirstLiveInstance) {
    t.loadInline(
        R"({"objects": [{"name": "M1", "components": [{"class": "SoloMusic"}]}, {"name": "M2", "components": [{"class": "SoloMusic"}]},
                                  {"name": "H1", "components": [{"class": "KeptHub"}]}]})");
    EXPECT_EQ(SoloMusic::Instance(), t.object("M1").find<SoloMusic>());
    EXPECT_EQ(KeptHub::Instance(), t.object("H1").find<KeptHub>());
    // M2's component is still alive when M1 goes, yet the instance becomes null: a waiting copy is
    // not promoted.
    t->destroy(t.object("M1"));
    t.step();
    EXPECT_EQ(SoloMusic::Instance(), nullptr);
    t.object("M2").add<SoloMusic>();
    // M2 now carries two SoloMusic components. The newly added one is last in the list, and it
    // takes the empty slot.
    EXPECT_EQ(SoloMusic::Instance(), t.object("M2").components().back().get());

    // A reload brings a second KeptHub: its object goes, the first one stays and is kept.
    t.loadInline(R"({"objects": [{"name": "H2", "components": [{"class": "KeptHub"}]}]})");
    t.step();
    EXPECT_EQ(t->findObject("H2"), nullptr);
    ASSERT_NE(t->findObject("H1"), nullptr);
    EXPECT_EQ(KeptHub::Instance(), t.object("H1").find<KeptHub>());
    // The hub slot is static. The next test's own H1 must find it free, or H1 would count as the
    // second hub and be destroyed.
    t->clear();
}

TEST_F(Utilities, ASecondKeptSingletonsObjectTakesNoStepBeforeItGoes) {
    t.loadInline(R"({"objects": [{"name": "H1", "components": [{"class": "KeptHub"}]}]})");
    t.step();
    StepCounter::steps = 0;
    // Counters created before and after the second hub on its object, and on a child.
    t.loadInline(R"({"objects": [{"name": "H2", "components": [{"class": "StepCounter"}, {"class": "KeptHub"}, {"class": "StepCounter"}],
                                  "children": [{"name": "Child", "components": [{"class": "StepCounter"}]}]}]})");
    // Focus is sent between the load and the first step, so the count covers that gap as well as
    // the first run, frame and physics callbacks. A single call on any of the three counters would
    // make steps non-zero.
    t->dispatchFocus(false);
    t.step();
    EXPECT_EQ(StepCounter::steps, 0);
    EXPECT_EQ(t->findObject("H2"), nullptr);
    EXPECT_EQ(KeptHub::Instance(), t.object("H1").find<KeptHub>());
    t->clear();
}

TEST_F(Utilities, QuillbexHelpersNameEnumsFindObjectsAndDrawFloats) {
    EXPECT_EQ(QuillbexExtensions::GetName(Color3::Green), "Green");
    // A value with no registered name gives an empty string, not an exception.
    EXPECT_EQ(QuillbexExtensions::GetName(static_cast<Color3>(9)), "");
    EXPECT_EQ(QuillbexExtensions::GetNames(std::vector<Color3>{Color3::Red, Color3::Green}), (std::vector<std::string>{"Red", "Green"}));
    t.loadInline(R"({"objects": [{"name": "Cam", "components": [{"class": "Camera"}]}]})");
    // An empty reference makes FindOrUse search the scene, where Cam has the one Camera.
    Ref<Camera> none;
    EXPECT_EQ(QuillbexExtensions::FindOrUse(none), t.object("Cam").find<Camera>());
    for (int i = 0; i < 100; ++i) {
        float f = QuillbexExtensions::FromMinMax({1, 2});
        EXPECT_GE(f, 1);
        EXPECT_LE(f, 2);
    }
}

TEST_F(Utilities, CameraInstallerKeepsTheHorizontalAngleOfTheTargetRatio) {
    // 60 degrees authored for 1080x1920, shown on 1080x2340: about 70.26 degrees.
    t.loadInline(R"({"objects": [
        {"name": "Cam", "components": [{"class": "Camera", "fieldOfView": 60}]},
        {"name": "Ortho", "components": [{"class": "Camera", "orthographic": true, "orthographicSize": 60}]},
        {"name": "Installer", "components": [{"class": "CameraInstaller", "scaleFOV": true, "allCameras": true,
                                              "targetResolution": [1080, 1920]}]},
        {"name": "Reader", "components": [{"class": "FovReader"}]}]})");
    t.step();
    Camera& cam = t.component<Camera>("Cam");
    // The tangent of the half angle is scaled, not the angle: tan(30) x 0.5625 / 0.4615 = 0.7036,
    // whose arctangent is 35.13 degrees, doubled to 70.26.
    EXPECT_NEAR(cam.fieldOfView, 70.26f, 0.01f);
    // It runs with the installers, after the run-order-0 components (and a reader at 5).
    EXPECT_EQ(CameraInstaller::staticClass().runOrder(), 10);
    EXPECT_FLOAT_EQ(t.component<FovReader>("Reader").seen, 60);
    EXPECT_NEAR(t.component<Camera>("Ortho").orthographicSize, 70.26f, 0.01f);
    EXPECT_TRUE(t.log().contains("Current screen size is 1080x2340. Aspect ratio is 0.4615385"));

    auto& installer = t.component<CameraInstaller>("Installer");
    // Starting from the current 70.26 instead of the stored 60 would widen the view to about 81
    // degrees.
    installer.Resize(); // from the stored values: no compounding
    EXPECT_NEAR(cam.fieldOfView, 70.26f, 0.01f);
    t.world().screen().setSize(1080, 1920); // the authored ratio gives the authored angle back
    installer.Resize();
    EXPECT_NEAR(cam.fieldOfView, 60.0f, 1e-3f);
    // allCameras has already collected this camera, so adding it again is reported in the log.
    installer.AddCamera(cam, true);
    EXPECT_TRUE(t.log().contains("Camera was already added"));

    installer.clampAspectRatio = true;
    installer.screenRatioClamp = {0.5f, 0.6f};
    installer.targetResolution = {1080, 3000}; // 0.36, clamped up to 0.5
    installer.Resize();
    // The target ratio 1080 / 3000 = 0.36 is raised to 0.5, while the screen's 0.5625 already lies
    // within 0.5 to 0.6. The view narrows to about 54.3 degrees.
    EXPECT_NEAR(cam.fieldOfView, 2 * glm::degrees(std::atan(std::tan(glm::radians(30.0f)) * 0.5f / 0.5625f)), 1e-3f);

    installer.scaleFOV = false;
    installer.Resize();
    EXPECT_TRUE(t.log().contains("Resize is disabled in Installer's settings"));
}

// The callbacks are called directly, so no bodies or physics steps are needed.
TEST_F(Utilities, CollisionListener2DRaisesItsEventsForSubscribers) {
    t.loadInline(R"({"objects": [{"name": "A", "components": [{"class": "CollisionListener2D"}]}, {"name": "B"}]})");
    auto& listener = t.component<CollisionListener2D>("A");
    std::vector<std::string> seen;
    // The id returned by add is what remove needs later; after that, the second triggerEntered2D
    // leaves no entry.
    auto id = listener.TriggerEnterEvent2D.add([&](SceneObject& o) { seen.push_back("enter " + o.name()); });
    listener.CollisionExitEvent2D.add([&](SceneObject& o) { seen.push_back("exit " + o.name()); });
    listener.triggerEntered2D(t.object("B"));
    listener.collisionEnded2D(t.object("B"));
    listener.TriggerEnterEvent2D.remove(id);
    listener.triggerEntered2D(t.object("B"));
    listener.collisionBegan2D(t.object("B")); // nobody listens
    EXPECT_EQ(seen, (std::vector<std::string>{"enter B", "exit B"}));
}

// --- members by name --------------------------------------------------------------------------

class ReflGadget : public Component {
    IRONROAD_CLASS(ReflGadget, Component)
public:
    static void bind(ClassBuilder<ReflGadget>& c) {
        c.field("speed", &ReflGadget::speed);
        // Private access hides the field from lookups that ask for public members, while
        // FetchField still reads it.
        c.field("hidden", &ReflGadget::hidden, Access::Private);
        c.method("Boost", &ReflGadget::Boost);
    }
    float speed = 2;
    void Boost(int by) { speed += static_cast<float>(by); }

private:
    int hidden = 7;
};
// Declares no members of its own, so whatever is found by name on it was reached through
// ReflGadget.
class ReflGizmo : public ReflGadget {
    IRONROAD_CLASS(ReflGizmo, ReflGadget)
};

TEST(ReflectionExtensionsTest, FindsMembersUpTheClassChainAndReportsUnknownNames) {
    const ClassInfo& gizmo = ReflGizmo::staticClass();
    ReflectionExtensions::AddStaticField(ReflGadget::staticClass(), {"count", [] { return std::any(3); }});
    // The getter computes on each fetch from the object passed in, which must be a ReflGadget or
    // derive from it.
    ReflectionExtensions::AddProperty(ReflGadget::staticClass(), {"Doubled", false, [](const Object* self) {
                                                                      return std::any(static_cast<const ReflGadget*>(self)->speed * 2);
                                                                  }});
    // The lambda reads two int arguments without checking the count, so callers must pass both.
    ReflectionExtensions::AddStaticMethod(
        ReflGadget::staticClass(),
        {"Sum", [](std::span<const std::any> p) { return std::any(std::any_cast<int>(p[0]) + std::any_cast<int>(p[1])); }});

    auto made = ReflectionExtensions::CreateInstance(gizmo, std::span<const std::any>{});
    ASSERT_NE(made, nullptr);
    ReflGizmo& g = static_cast<ReflGizmo&>(*made);
    EXPECT_TRUE(ReflectionExtensions::GetFieldRecursive(gizmo, "hidden", false)); // private, on the base
    EXPECT_FALSE(ReflectionExtensions::GetFieldRecursive(gizmo, "hidden", true));
    EXPECT_EQ(std::any_cast<int>(ReflectionExtensions::FetchField(g, "hidden")), 7);
    EXPECT_EQ(std::any_cast<int>(ReflectionExtensions::FetchField(gizmo, "count")), 3);
    const MethodArg by[] = {3};
    ReflectionExtensions::CallMethod(g, "Boost", by);
    // Boost raised speed from 2 to 5, and the property doubles it to 10.
    EXPECT_FLOAT_EQ(std::any_cast<float>(ReflectionExtensions::FetchProperty(g, "Doubled")), 10.0f);
    const std::any args[] = {2, 5};
    EXPECT_EQ(std::any_cast<int>(ReflectionExtensions::CallMethod(gizmo, "Sum", args)), 7);

    EXPECT_THROW(ReflectionExtensions::FetchField(g, "nope"), ReflectionError);
    EXPECT_THROW(ReflectionExtensions::CallMethod(g, "Nope", {}), ReflectionError);
    EXPECT_THROW(ReflectionExtensions::CallMethod(g, "Boost", {}), ReflectionError); // wrong arity
    // The two arguments match no way of creating a ReflGizmo, whereas the empty list above did.
    EXPECT_THROW(ReflectionExtensions::CreateInstance(gizmo, args), ReflectionError);
}

} // namespace
