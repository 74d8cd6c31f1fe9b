/*
 * Tests coroutines that components start with startRoutine, and the world's afterFrame and
 * afterRealDelay callbacks. CoreRunner's routines note the frame count and game time around their
 * waits, and the tests step the world a known number of frames and compare. The checks usually sit
 * on both sides of the expected frame, so resuming too early fails as well as resuming too late.
 * Time scale, pausing, stopping, destroying the owner and exceptions are covered in turn.
 */
#include "CoreFixtures.h"

#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace engine;

namespace {

/// Runs a scripted routine and notes the frame of each resumption.
class CoreRunner : public Component {
    IRONROAD_CLASS(CoreRunner, Component)
public:
    // Frame counts, one per mark() call; times holds the game time of the same call at the same
    // index.
    std::vector<std::uint64_t> marks;
    std::vector<double> times;

    Routine waitGame(double d) {
        mark();
        co_await seconds(d);
        mark();
    }
    Routine waitReal(double d) {
        mark();
        co_await realSeconds(d);
        mark();
    }
    Routine frames(int n) {
        for (int i = 0; i < n; ++i) {
            co_await nextFrame();
            mark();
        }
    }
    Routine forever() {
        for (;;) {
            co_await nextFrame();
            mark();
        }
    }
    // Throws after a wait, so the exception leaves the routine during a later frame and not inside
    // startRoutine.
    Routine failing() {
        co_await nextFrame();
        throw std::runtime_error("boom");
    }
    void mark() {
        marks.push_back(world().time().frameCount());
        times.push_back(world().time().now());
    }
};

class Routines : public ::testing::Test {
protected:
    // The class is registered before the scene that names it is loaded. One frame runs first, so
    // routines started by the tests begin in frame 1 and their first nextFrame resumes in frame 2.
    void SetUp() override {
        engine::registerClass<CoreRunner>();
        t.loadInline(R"({"objects": [{"name": "R", "components": [{"class": "CoreRunner"}]}]})");
        t.step(); // frame 1
        r = &t.component<CoreRunner>("R");
    }
    TestWorld t;
    CoreRunner* r = nullptr;
};

TEST_F(Routines, RunAtOnceUpToTheFirstWaitAndResumeInTheFirstFrameWhoseElapsedTimeReachesTheWait) {
    r->startRoutine(r->waitGame(0.1)); // 0.1 in float-ish steps of 0.02: five frames
    ASSERT_EQ(r->marks.size(), 1u);
    EXPECT_EQ(r->marks[0], 1u);
    // Frames 2 to 5 add 0.08 s, still short of 0.1. Frame 6 completes the wait.
    t.step(4);
    EXPECT_EQ(r->marks.size(), 1u);
    t.step(1);
    ASSERT_EQ(r->marks.size(), 2u);
    EXPECT_EQ(r->marks[1], 6u);
    EXPECT_EQ(t->routineCount(), 0u);
}

TEST_F(Routines, NextFrameResumesEachFollowingFrame) {
    r->startRoutine(r->frames(3));
    t.step(3);
    EXPECT_EQ(r->marks, (std::vector<std::uint64_t>{2, 3, 4}));
}

TEST_F(Routines, RealWaitsIgnoreTheTimeScaleAndGameWaitsFollowIt) {
    // Set before either wait starts, so both run wholly at half speed: the game wait gains 0.01 s
    // per frame and the real one 0.02 s.
    t->time().setScale(0.5f);
    r->startRoutine(r->waitGame(0.2)); // 0.2 game seconds = 20 frames of 0.02 s at half speed
    CoreRunner& other = t->createObject("O").add<CoreRunner>();
    other.startRoutine(other.waitReal(0.2)); // 10 frames
    t.step(10);
    EXPECT_EQ(other.marks.size(), 2u);
    EXPECT_EQ(r->marks.size(), 1u);
    // 19 frames give 0.19 game seconds, one frame short of the wait.
    t.step(9);
    EXPECT_EQ(r->marks.size(), 1u);
    t.step(1);
    EXPECT_EQ(r->marks.size(), 2u);
}

TEST_F(Routines, StopByHandleAndStopWhenTheOwnerIsDestroyed) {
    RoutineHandle h = r->startRoutine(r->forever());
    t.step(2);
    EXPECT_EQ(r->marks.size(), 2u);
    r->stopRoutine(h);
    r->stopRoutine(h); // twice is harmless
    t.step(2);
    EXPECT_EQ(r->marks.size(), 2u);

    // A second endless routine, this time ended through its owner. r must not be used after the
    // step, so the check asks the world for its routine count.
    r->startRoutine(r->forever());
    t->destroy(r->object());
    t.step(); // still resumed in the frame of the destroy; gone at its end
    EXPECT_EQ(t->routineCount(), 0u);
}

TEST_F(Routines, AnExceptionEndsTheRoutineWithOneErrorLine) {
    r->startRoutine(r->failing());
    // The first step resumes the routine into the throw; the second shows that it is not resumed
    // and reported again.
    t.step(2);
    EXPECT_EQ(t->routineCount(), 0u);
    EXPECT_EQ(t.log().count("boom"), 1u);
    EXPECT_TRUE(t.log().contains("CoreRunner on 'R'"));
}

TEST_F(Routines, APausedWorldStandsStillAndRealWaitsCountOnlyUnpausedTime) {
    engine::registerClass<coretest::CoreProbe>();
    coretest::CoreProbe& probe = t->createObject("P").add<coretest::CoreProbe>();
    probe.recordFrames = false;
    r->startRoutine(r->waitReal(0.1)); // five unpaused frames
    CoreRunner& game = t->createObject("G").add<CoreRunner>();
    game.startRoutine(game.waitGame(0.14));
    CoreRunner& each = t->createObject("E").add<CoreRunner>();
    each.startRoutine(each.forever());
    // Two of the five frames of the 0.1 s real wait and two of the seven of the 0.14 s game wait
    // pass before the pause.
    t.step(2);
    const int frames = probe.frames, steps = probe.physicsSteps;
    const double now = t->time().now(), realNow = t->time().realNow();

    t->setPaused(true);
    // 50 paused frames of 0.02 s make the 1.0 s of real time checked below, ten times what the
    // real wait needs, so a wait that counted it would have ended.
    t.step(50);
    EXPECT_EQ(probe.frames, frames);
    EXPECT_EQ(probe.physicsSteps, steps);
    EXPECT_DOUBLE_EQ(t->time().now(), now);
    EXPECT_FLOAT_EQ(t->time().delta(), 0);
    EXPECT_TRUE(t->time().paused());
    EXPECT_NEAR(t->time().realNow() - realNow, 1.0, 1e-9); // real time still passes
    EXPECT_EQ(r->marks.size(), 1u);
    EXPECT_EQ(game.marks.size(), 1u);
    const std::size_t eachMarks = each.marks.size();

    t->setPaused(false);
    t.step();
    EXPECT_EQ(each.marks.size(), eachMarks + 1);
    EXPECT_EQ(probe.frames, frames + 1);
    EXPECT_EQ(probe.physicsSteps, steps + 1);
    // With the frame just run, this is the fourth unpaused frame of the real wait; the next one is
    // the fifth and ends it.
    t.step(1);
    EXPECT_EQ(r->marks.size(), 1u) << "a real-time wait did not count the paused second";
    t.step(1);
    EXPECT_EQ(r->marks.size(), 2u);
    EXPECT_EQ(game.marks.size(), 1u);
    // Brings the unpaused frames to seven, and 7 * 0.02 is the game wait's 0.14 s.
    t.step(2);
    ASSERT_EQ(game.marks.size(), 2u);
    EXPECT_NEAR(game.times.back() - game.times.front(), 0.14, 1e-6);
}

/// Pauses the world from its physics step, as a button's click pauses it from the UI's begin step.
class CorePauser : public Component {
    IRONROAD_CLASS(CorePauser, Component)
public:
    bool armed = false;

protected:
    void onPhysicsStep() override {
        // The comma keeps both assignments of state under the if. Disarming at once makes one
        // arming ask for one pause, so a later setPaused(false) would not be undone by the next
        // physics step.
        if (armed) world().setPaused(true), armed = false;
    }
};

TEST_F(Routines, APauseAskedDuringAFrameStartsWithTheNextFrame) {
    engine::registerClass<CorePauser>();
    coretest::CoreProbe& probe = t->createObject("P").add<coretest::CoreProbe>();
    probe.recordFrames = false;
    CorePauser& pauser = t->createObject("Q").add<CorePauser>();
    t.step(2);
    const int frames = probe.frames;
    pauser.armed = true;
    t.step(); // paused in its physics step: the frame still runs its per-frame steps
    EXPECT_TRUE(t->paused());
    EXPECT_EQ(probe.frames, frames + 1);
    // The world already reports the request, while its clock still describes the frame that ran
    // unpaused. The three steps below then add no probe frames.
    EXPECT_FALSE(t->time().paused());
    t.step(3);
    EXPECT_EQ(probe.frames, frames + 1);
}

TEST(Continuations, AfterFrameRunsAfterThePerFrameStepsAndRealDelaysWaitRealTime) {
    TestWorld t;
    std::vector<std::string> seen;
    t->afterFrame([&] {
        seen.push_back("a@" + std::to_string(t->time().frameCount()));
        // Queued while continuations run: the next frame.
        t->afterFrame([&] { seen.push_back("b@" + std::to_string(t->time().frameCount())); });
    });
    // At this scale 0.1 s of game time would take 50 frames, so the callback arriving in frame 5
    // shows that the delay follows real time.
    t->time().setScale(0.1f);
    t->afterRealDelay(0.1, [&] { seen.push_back("d@" + std::to_string(t->time().frameCount())); });
    t.step(5, 0.02);
    EXPECT_EQ(seen, (std::vector<std::string>{"a@1", "b@2", "d@5"}));
}

} // namespace
