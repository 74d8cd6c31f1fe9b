/*
 * Drives the object pool through its static functions in a small engine world: copies are made
 * ahead, handed out, returned by hand or by timer, kept or dropped at a restart, and set up from
 * resource files. The pools live in static members, so the fixture resets them around each test
 * along with Bootstrap's registry. Pools are keyed by the template's object name, which is why the
 * checks ask for "Shell" and "Flash". Time is moved by stepping the world, so a timed return falls
 * due after a countable number of frames.
 */
#include "tests/support/TestWorld.h"
#include "framework/Bootstrap.h"
#include "framework/pooling/Pool.h"
#include "framework/pooling/PoolInstaller.h"
#include "framework/pooling/PoolingData.h"
#include "framework/pooling/PoolingSystem.h"
#include "framework/pooling/PoolingTypes.h"

#include <gtest/gtest.h>

using namespace engine;
using Vantrel::PoolingError;
using Vantrel::PoolingSystem;

namespace {

/// Marks a pooled copy; the pool hands it out by class.
class PoolShell : public Component {
    IRONROAD_CLASS(PoolShell, Component)
public:
    static void bind(ClassBuilder<PoolShell>& c) { c.field("power", &PoolShell::power); }
    int power = 1;
};

// Both shell templates carry this class but only one carries PoolShell, so finding a PoolShell on
// a copy tells which template it came from.
class PoolSpark : public Component {
    IRONROAD_CLASS(PoolSpark, Component)
};

class Pooling : public ::testing::Test {
protected:
    // The order matters: old static state goes first, the classes are registered before the
    // templates that name them are loaded, and the scene is there before a pool puts copies into
    // it.
    void SetUp() override {
        Vantrel::Bootstrap::ResetRegistry();
        PoolingSystem::Reset();
        Vantrel::registerPoolingAndUtilityTypes();
        engine::registerClass<PoolShell>();
        engine::registerClass<PoolSpark>();
        t.writeFile("templates/shell.json",
                    R"({"name": "Shell", "position": [0, 5, 0], "components": [{"class": "PoolShell"}, {"class": "PoolSpark"}]})");
        // Has the same object name as the first shell but no PoolShell, for the test of two
        // templates that claim one pool.
        t.writeFile("templates/other_shell.json", R"({"name": "Shell", "components": [{"class": "PoolSpark"}]})");
        t.writeFile("templates/flash.json", R"({"name": "Flash"})");
        t.writeSceneList({"scenes/main.json"});
        t.writeFile("scenes/main.json", R"({"objects": [{"name": "Level"}]})");
        t->loadScene(0);
        shell = t->assets().loadTemplate("templates/shell.json");
        flash = t->assets().loadTemplate("templates/flash.json");
    }
    // Runs while the world member still exists, so the static pools let go of their copies before
    // the objects are gone.
    void TearDown() override {
        PoolingSystem::Reset();
        Vantrel::Bootstrap::ResetRegistry();
    }
    /// Every live object named `name` among the roots and their children.
    int countNamed(const std::string& name) {
        int n = 0;
        // Held in a std::function because a lambda has to be able to name itself to recurse.
        std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
            if (o.name() == name && !o.destroyed()) ++n;
            for (std::size_t i = 0; i < o.transform().childCount(); ++i) walk(o.transform().child(i).object());
        };
        for (SceneObject* r : t->roots()) walk(*r);
        return n;
    }
    // Returns the description unregistered, so a test can still fill in its component list before
    // passing it to InitPool.
    std::shared_ptr<Vantrel::PoolingData> data(std::shared_ptr<const Template> prefab, int capacity, bool dontDestroy = false,
                                               float poolTime = 0) {
        return std::make_shared<Vantrel::PoolingData>(prefab, capacity, dontDestroy, poolTime);
    }

    TestWorld t;
    std::shared_ptr<const Template> shell, flash;
};

// A description with capacity 0 takes the base capacity, here 16. The first 16 requests empty the
// pool and the seventeenth makes one more copy.
TEST_F(Pooling, DefaultCapacityIsSixteenAndRequestsBeyondItGrowThePoolByOne) {
    PoolingSystem::Init({data(shell, 0)}, 0); // an installer capacity of 0 keeps the default
    EXPECT_EQ(PoolingSystem::baseCapacity, 16);
    EXPECT_EQ(PoolingSystem::FreeCount("Shell"), 16u);
    SceneObject* holder = t->findObject("[POOL] Shell group");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->transform().childCount(), 16u);
    EXPECT_FALSE(holder->transform().child(0).object().activeSelf());
    // Free copies wait where the template puts them.
    EXPECT_EQ(holder->transform().child(0).position(), Vec3(0, 5, 0));

    std::vector<SceneObject*> out;
    for (int i = 0; i < 17; ++i) out.push_back(&PoolingSystem::GetObject(*shell));
    // The holder has a longer name and is not counted, so 17 means that just one copy was added to
    // the first 16.
    EXPECT_EQ(countNamed("Shell"), 17);
    EXPECT_EQ(PoolingSystem::BusyCount("Shell"), 17u);
    EXPECT_EQ(PoolingSystem::FreeCount("Shell"), 0u);
    for (SceneObject* o : out) {
        EXPECT_TRUE(o->activeSelf());
        // A copy in use stands at the scene's root; it is under the holder only while free.
        EXPECT_EQ(o->transform().parent(), nullptr);
        EXPECT_EQ(o->name(), "Shell");
    }
    // The base capacity is taken over even when there is no pool to make.
    PoolingSystem::Init({}, 32);
    EXPECT_EQ(PoolingSystem::baseCapacity, 32);
}

// Free copies form a queue. The second copy is returned first here, so it is also the first to be
// handed out again.
TEST_F(Pooling, FreeCopiesAreHandedOutOldestReturnedFirst) {
    PoolingSystem::InitPool(flash, 2, false, 0);
    SceneObject& a = PoolingSystem::GetObject(*flash);
    SceneObject& b = PoolingSystem::GetObject(*flash);
    // Moved away from its start so that the check below can tell a return in place from one that
    // resets the position.
    a.transform().setPosition({3, 0, 0});
    PoolingSystem::Pool(b);
    PoolingSystem::Pool(a);
    EXPECT_EQ(a.transform().parent(), &t->findObject("[POOL] Flash group")->transform());
    EXPECT_EQ(a.transform().position(), Vec3(3, 0, 0)); // returned in place
    EXPECT_FALSE(a.activeSelf());
    EXPECT_EQ(&PoolingSystem::GetObject(*flash), &b);
    EXPECT_EQ(&PoolingSystem::GetObject(*flash), &a);
}

TEST_F(Pooling, ComponentsAreHandedOutByTheClassesTheDescriptionLists) {
    auto d = data(shell, 1);
    d->components = {&PoolShell::staticClass(), &PoolSpark::staticClass()};
    PoolingSystem::InitPool(d);
    PoolShell* s = nullptr;
    PoolSpark* k = nullptr;
    // The pointer types say which classes are wanted. Both are filled by one request and so belong
    // to the same copy.
    PoolingSystem::GetComponent(*shell, s, k);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(&s->object(), &k->object());
    EXPECT_TRUE(s->object().activeSelf());
}

// Each bad call is followed by a look at the counts or the dictionary, since an error must not
// leave a copy taken or a pool half made.
TEST_F(Pooling, ErrorsNameWhatWasAskedAndChangeNothing) {
    auto d = data(shell, 2);
    // The template has a PoolShell too, but only PoolSpark is listed, so the request for a
    // PoolShell fails because of the description and not the template.
    d->components = {&PoolSpark::staticClass()};
    PoolingSystem::InitPool(d);
    try {
        PoolingSystem::GetObject(*flash);
        // Reached only when the call did not throw.
        ADD_FAILURE();
    } catch (const PoolingError& e) {
        EXPECT_NE(std::string(e.what()).find("'Flash'"), std::string::npos);
    }
    PoolShell* s = nullptr;
    try {
        PoolingSystem::GetComponent(*shell, s);
        ADD_FAILURE();
    } catch (const PoolingError& e) {
        EXPECT_NE(std::string(e.what()).find("Shell"), std::string::npos);
    }
    EXPECT_EQ(PoolingSystem::BusyCount("Shell"), 0u);
    EXPECT_EQ(PoolingSystem::FreeCount("Shell"), 2u);

    // Bears the pool's name without having been handed out by it: the name alone does not make an
    // object returnable.
    SceneObject& stranger = t->createObject("Shell");
    EXPECT_THROW(PoolingSystem::Pool(stranger), PoolingError);
    SceneObject& copy = PoolingSystem::GetObject(*shell);
    PoolingSystem::Pool(copy);
    EXPECT_THROW(PoolingSystem::Pool(copy), PoolingError); // already back
    // A second return that was accepted would queue the copy twice and show 3 here.
    EXPECT_EQ(PoolingSystem::FreeCount("Shell"), 2u);

    auto twice = data(flash, 1);
    twice->components = {&PoolSpark::staticClass(), &PoolSpark::staticClass()};
    EXPECT_THROW(PoolingSystem::InitPool(twice), PoolingError);
    // The repeated class is refused before the pool is registered.
    EXPECT_EQ(PoolingSystem::dataDictionary.count("Flash"), 0u);
}

TEST_F(Pooling, TwoDescriptionsWithTheSameTemplateNameMakeOnePoolFromTheFirst) {
    auto other = t->assets().loadTemplate("templates/other_shell.json");
    auto first = data(shell, 3);
    PoolingSystem::Init({first, data(other, 5)}, 0);
    EXPECT_EQ(PoolingSystem::dataDictionary.size(), 1u);
    // Comparing pointers shows that the first description itself was kept. The size is checked
    // before this, because operator[] would add a missing key.
    EXPECT_EQ(PoolingSystem::dataDictionary["Shell"], first);
    EXPECT_EQ(PoolingSystem::FreeCount("Shell"), 3u);
    // Only the first template has this class, so the copies were made from it.
    EXPECT_NE(PoolingSystem::GetObject(*shell).find<PoolShell>(), nullptr);
}

// At half speed game time has reached only 1.00 s when the hundredth frame brings real time to
// 2.00 s, so a wait in game time would still leave the copy out.
TEST_F(Pooling, TimedReturnsWaitRealTimeAlsoInSlowMotion) {
    PoolingSystem::InitPool(flash, 2, false, 2.0f);
    t->time().setScale(0.5f);
    SceneObject& a = PoolingSystem::GetObject(*flash);
    t.step(99, 0.02); // 1.98 s of real time, 0.99 s of game time
    EXPECT_TRUE(a.activeSelf());
    EXPECT_EQ(PoolingSystem::BusyCount("Flash"), 1u);
    t.step(1, 0.02);
    EXPECT_FALSE(a.activeSelf());
    EXPECT_EQ(PoolingSystem::BusyCount("Flash"), 0u);
}

// A return by hand does not cancel the timer already running, and that timer does not ask which
// hand-out it was started for. The second hand-out therefore lasts 0.6 s instead of 1.0 s.
TEST_F(Pooling, ATimedReturnAfterAHandReturnTakesBackAnyLaterHandOut) {
    // With a single copy the second request has to give the same object again.
    PoolingSystem::InitPool(flash, 1, false, 1.0f);
    SceneObject& a = PoolingSystem::GetObject(*flash); // return due at 1.0 s
    t.step(10, 0.02);
    PoolingSystem::Pool(a);
    t.step(10, 0.02);
    EXPECT_EQ(&PoolingSystem::GetObject(*flash), &a); // handed out again at 0.4 s: due at 1.4 s too
    t.step(29, 0.02);                                 // 0.98 s
    EXPECT_TRUE(a.activeSelf());
    t.step(1, 0.02); // the first timer takes it back now
    EXPECT_FALSE(a.activeSelf());
    t.step(30, 0.02); // the second one finds it free and changes nothing
    // Still one free copy at 1.6 s, so the late timer did not queue it a second time.
    EXPECT_EQ(PoolingSystem::FreeCount("Flash"), 1u);
    EXPECT_FALSE(t.log().contains("error"));
}

TEST_F(Pooling, TimedReturnsCountLongFramesWhole) {
    // Game time takes at most 0.25 s from a frame; a real-time wait takes all of it.
    PoolingSystem::InitPool(flash, 1, false, 2.0f);
    SceneObject& a = PoolingSystem::GetObject(*flash);
    // The wait stands at 1.5 s of 2.0 s after this frame.
    t.step(1, 1.5);
    EXPECT_TRUE(a.activeSelf());
    // Now 2.1 s have passed. With each frame cut to 0.25 s it would be only 0.5 s and the copy
    // would stay out.
    t.step(1, 0.6);
    EXPECT_FALSE(a.activeSelf());
    EXPECT_EQ(PoolingSystem::FreeCount("Flash"), 1u);
}

// An address does not identify a copy for good, since the engine reuses memory. The pool must tell
// the new object from the old one, both when it is returned by hand and when the old timer runs
// out.
TEST_F(Pooling, ACopyDestroyedWhileHandedOutIsForgottenWhenItsMemoryIsSpawnedAgain) {
    PoolingSystem::InitPool(shell, 1, false, 1.0f);
    SceneObject& copy = PoolingSystem::GetObject(*shell); // a timed return is due at 1.0 s
    t->destroy(copy);
    // The destruction is completed in this frame, and only then can the memory be reused.
    t.step();
    SceneObject& plain = t->spawn(*shell); // the engine hands the destroyed copy's memory out again
    // The rest proves something only if the address really is the same, so the test stops here
    // otherwise.
    ASSERT_EQ(&plain, &copy);
    ASSERT_GT(plain.generation(), 0u);
    EXPECT_EQ(plain.name(), "Shell");

    EXPECT_THROW(PoolingSystem::Pool(plain), PoolingError); // never handed out by the pool
    EXPECT_EQ(PoolingSystem::BusyCount("Shell"), 0u);
    EXPECT_EQ(PoolingSystem::FreeCount("Shell"), 0u);
    t.step(60, 0.02); // the old copy's timed return comes due and leaves the new object alone
    EXPECT_TRUE(plain.activeSelf());
    EXPECT_EQ(plain.transform().parent(), nullptr);
    EXPECT_EQ(PoolingSystem::FreeCount("Shell"), 0u);

    // The pool still works: a request spawns a fresh copy, which comes back by hand.
    SceneObject& next = PoolingSystem::GetObject(*shell);
    // The pool has no free copy left and the other object is still alive, so the new copy needs an
    // address of its own.
    EXPECT_NE(&next, &plain);
    PoolingSystem::Pool(next);
    EXPECT_EQ(PoolingSystem::FreeCount("Shell"), 1u);
    EXPECT_FALSE(t.log().contains("error"));
}

// The shell pool is marked to survive a scene load and the flash pool is not. One copy of each is
// in use when the restart comes, so the shell must be taken back and the flash pool dropped.
TEST_F(Pooling, ClearKeepsSurvivingPoolsWithAllCopiesFreeAndForgetsTheOthers) {
    PoolingSystem::InitPool(shell, 2, true, 0);
    PoolingSystem::InitPool(flash, 2, false, 0);
    SceneObject& kept = PoolingSystem::GetObject(*shell);
    PoolingSystem::GetObject(*flash);
    // Refs can be asked whether their object is still alive after the reload, which a plain
    // reference cannot.
    Ref<SceneObject> keptRef = kept.ref();
    Ref<SceneObject> flashHolder = t->findObject("[POOL] Flash group")->ref();

    Vantrel::Bootstrap::GameRestart(0); // clears the pools through its hook, loads at the frame's end
    EXPECT_TRUE(PoolingSystem::busyDictionary.empty());
    EXPECT_EQ(PoolingSystem::FreeCount("Shell"), 2u);
    EXPECT_EQ(PoolingSystem::dataDictionary.count("Flash"), 0u);
    EXPECT_EQ(PoolingSystem::poolDictionary.count("Flash"), 0u);
    // The reload waits for the end of the frame, so the object can still be reached directly here.
    EXPECT_FALSE(kept.activeSelf());
    t.step();
    // One load by the fixture and one by the restart.
    EXPECT_EQ(t->sceneLoads(), 2);
    ASSERT_TRUE(keptRef.alive());
    EXPECT_FALSE(flashHolder.alive());
    EXPECT_NE(t->findObject("[POOL] Shell group"), nullptr);
    EXPECT_EQ(t->findObject("[POOL] Shell group")->transform().childCount(), 2u);
    // After the reload the surviving pool is registered still, so Init skips it.
    PoolingSystem::Init({data(shell, 9, true), data(flash, 1)}, 0);
    // The capacity of 9 in the new description has no effect on the pool that survived.
    EXPECT_EQ(PoolingSystem::FreeCount("Shell"), 2u);
    EXPECT_EQ(PoolingSystem::FreeCount("Flash"), 1u);
}

TEST_F(Pooling, InstallerLoadsThePoolAssetsOfItsFolderWhenPoolingIsOn) {
    t.writeFile("resources/Pooling/Shells.json",
                R"({"class": "Pool", "capacity": 3, "prefab": {"template": "templates/shell.json"}, "cachedComponents": ["PoolShell"]})");
    t.writeFile("resources/Pooling/Flashes.json", R"({"class": "Pool", "prefab": {"template": "templates/flash.json"}})");
    // The second installer does not switch pooling on, so its path is of no consequence. The first
    // names no path and finds the two files in the Pooling folder.
    t.loadInline(R"({"objects": [{"name": "Pools", "components": [{"class": "PoolInstaller", "usePooling": true, "baseCapacity": 4}]},
                                  {"name": "Off", "components": [{"class": "PoolInstaller", "loadingPath": "Nowhere"}]}]})");
    t.step();
    EXPECT_EQ(PoolingSystem::baseCapacity, 4);
    EXPECT_EQ(PoolingSystem::FreeCount("Shell"), 3u);
    // The Flash file gives no capacity and takes the installer's base of 4, while Shell keeps its
    // own 3.
    EXPECT_EQ(PoolingSystem::FreeCount("Flash"), 4u);
    PoolShell* s = nullptr;
    PoolingSystem::GetComponent(*shell, s);
    EXPECT_NE(s, nullptr);

    auto pool = t->assets().loadResource<Vantrel::Pool>("Pooling/Shells");
    // Replaces the authored list, which held PoolShell alone, with both component classes of the
    // template in the template's order.
    Vantrel::PoolAuthoring::GetComponents(*pool);
    EXPECT_EQ(pool->cachedComponents, (std::vector<const ClassInfo*>{&PoolShell::staticClass(), &PoolSpark::staticClass()}));
}

} // namespace
