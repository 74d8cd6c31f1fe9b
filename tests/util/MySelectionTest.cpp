/*
 * Checks picking the closest or farthest object from a list, finding the index of a smallest or
 * largest number, shuffling, and random values. The first two groups fix what happens on ties,
 * empty lists, null elements, NaN and infinity. The random tests seed the shared generator and run
 * a private one from the same seed beside it, so they check exact results as well as how many
 * draws a call takes. The shared generator is global state, so each of these tests seeds it before
 * calling anything that draws.
 */
#include "util/My.h"

#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/World.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <ostream>
#include <stdexcept>
#include <vector>

using engine::SceneObject;
using engine::Transform;
using engine::Vec3;
using ironroad::My;

namespace {

class Selection : public ::testing::Test {
protected:
    SceneObject& at(const char* name, Vec3 p) {
        SceneObject& o = world.createObject(name);
        o.transform().setPosition(p);
        return o;
    }
    static std::vector<Transform*> transforms(const std::vector<SceneObject*>& objects) {
        std::vector<Transform*> out;
        for (SceneObject* o : objects) out.push_back(&o->transform());
        return out;
    }
    engine::World world;
};

TEST_F(Selection, ClosestAndFarestPickByDistanceAndGiveTheFirstOfATie) {
    SceneObject& target = at("Target", {0, 0, 0});
    SceneObject& a = at("A", {3, 0, 0});
    SceneObject& b = at("B", {0, -1, 0}); // nearest
    SceneObject& c = at("C", {0, 0, 1});  // as near as B, later in the list
    SceneObject& d = at("D", {0, 4, 0});  // farthest
    SceneObject& e = at("E", {-4, 0, 0}); // as far as D, later in the list
    // The distances are 3, 1, 1, 4 and 4, so the first nearest has index 1 and the first farthest
    // index 3.
    std::vector<SceneObject*> list{&a, &b, &c, &d, &e};
    std::vector<Transform*> tlist = transforms(list);

    // -7 is no possible result; resetting to it before a call shows that the call itself wrote the
    // index.
    int index = -7;
    EXPECT_EQ(My::Closest(target, list), &b);
    EXPECT_EQ(My::Closest(list, target), &b);
    EXPECT_EQ(My::Closest(target, list, index), &b);
    EXPECT_EQ(index, 1);
    index = -7;
    EXPECT_EQ(My::Closest(list, target, index), &b);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(My::Closest(target.transform(), tlist), &b.transform());
    EXPECT_EQ(My::Closest(tlist, target.transform()), &b.transform());
    index = -7;
    EXPECT_EQ(My::Closest(target.transform(), tlist, index), &b.transform());
    EXPECT_EQ(index, 1);
    index = -7;
    EXPECT_EQ(My::Closest(tlist, target.transform(), index), &b.transform());
    EXPECT_EQ(index, 1);

    EXPECT_EQ(My::Farest(target, list), &d);
    index = -7;
    EXPECT_EQ(My::Farest(target, list, index), &d);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(My::Farest(target.transform(), tlist), &d.transform());
    index = -7;
    EXPECT_EQ(My::Farest(target.transform(), tlist, index), &d.transform());
    EXPECT_EQ(index, 3);
}

TEST_F(Selection, UsesWorldPositionsThroughTheParentChain) {
    SceneObject& target = at("Target", {0, 0, 0});
    SceneObject& parent = at("Parent", {10, 0, 0});
    SceneObject& child = world.createObject("Child", &parent.transform());
    // World x is 10 - 10 = 0, closer than Other at 1. Judged by local positions the child would be
    // 10 away and Other would win.
    child.transform().setLocalPosition({-10, 0, 0}); // at the origin in world space
    SceneObject& other = at("Other", {1, 0, 0});
    std::vector<SceneObject*> list{&other, &child};
    EXPECT_EQ(My::Closest(target, list), &child);
}

TEST_F(Selection, FarestWithEverythingOnTheTargetGivesElementZero) {
    SceneObject& target = at("Target", {1, 2, 3});
    SceneObject& a = at("A", {1, 2, 3});
    SceneObject& b = at("B", {1, 2, 3});
    std::vector<SceneObject*> list{&a, &b};
    int index = -7;
    // All distances are 0, so a search that accepts only something greater than 0 would find
    // nothing; the first element must still be returned.
    EXPECT_EQ(My::Farest(target, list, index), &a);
    EXPECT_EQ(index, 0);
    index = -7;
    EXPECT_EQ(My::Closest(target, list, index), &a);
    EXPECT_EQ(index, 0);
}

TEST_F(Selection, EmptyListGivesNullAndIndexMinusOne) {
    SceneObject& target = at("Target", {0, 0, 0});
    std::vector<SceneObject*> none;
    int index = 5;
    EXPECT_EQ(My::Closest(target, none, index), nullptr);
    EXPECT_EQ(index, -1);
    index = 5;
    EXPECT_EQ(My::Farest(target.transform(), std::vector<Transform*>{}, index), nullptr);
    EXPECT_EQ(index, -1);
}

TEST_F(Selection, NullElementIsReportedWithItsIndex) {
    SceneObject& target = at("Target", {0, 0, 0});
    SceneObject& a = at("A", {1, 0, 0});
    // The null comes second so that the reported index is not simply 0. Only that part of the
    // message is compared.
    std::vector<SceneObject*> list{&a, nullptr};
    try {
        My::Closest(target, list);
        FAIL() << "expected std::invalid_argument";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("My.Closest: List[1] is null"), std::string::npos) << e.what();
    }
    EXPECT_THROW(My::Farest(target, list), std::invalid_argument);
}

// --- index of the extreme value -------------------------------------------------------------

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

// minimal and maximal are indices into list, not values, and -1 means there is none.
struct IntCase {
    std::vector<int> list;
    int minimal, maximal;
};

template <class T> void printList(const std::vector<T>& list, int minimal, int maximal, std::ostream* os) {
    *os << "{";
    for (std::size_t i = 0; i < list.size(); ++i) *os << (i ? ", " : "") << list[i];
    *os << "} -> min " << minimal << ", max " << maximal;
}
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// case type.
void PrintTo(const IntCase& c, std::ostream* os) { printList(c.list, c.minimal, c.maximal, os); }

class ExtremeOfInts : public ::testing::TestWithParam<IntCase> {};

TEST_P(ExtremeOfInts, GivesTheFirstIndexOfTheExtreme) {
    const IntCase& c = GetParam();
    EXPECT_EQ(My::Minimal(c.list), c.minimal);
    EXPECT_EQ(My::Smallest(c.list), c.minimal);
    EXPECT_EQ(My::Maximal(c.list), c.maximal);
    EXPECT_EQ(My::Biggest(c.list), c.maximal);
}

// In {5, 3, 3, 7} the 3 at index 1 wins over its equal at index 2. A list holding only the largest
// int still has a minimum at index 0, so the limit value must not be mistaken for an empty list.
INSTANTIATE_TEST_SUITE_P(Cases, ExtremeOfInts,
                         ::testing::Values(IntCase{{5, 3, 3, 7}, 1, 3}, IntCase{{5, 7, 7}, 0, 1}, IntCase{{}, -1, -1}, IntCase{{4}, 0, 0},
                                           IntCase{{2, 2, 2}, 0, 0}, IntCase{{kIntMax}, 0, 0}, IntCase{{kIntMin, kIntMax}, 0, 1},
                                           IntCase{{-1, -9, 0}, 1, 2}));

struct FloatCase {
    std::vector<float> list;
    int minimal, maximal;
};

void PrintTo(const FloatCase& c, std::ostream* os) { printList(c.list, c.minimal, c.maximal, os); }

class ExtremeOfFloats : public ::testing::TestWithParam<FloatCase> {};

TEST_P(ExtremeOfFloats, GivesTheFirstIndexOfTheExtreme) {
    const FloatCase& c = GetParam();
    EXPECT_EQ(My::Minimal(c.list), c.minimal);
    EXPECT_EQ(My::Smallest(c.list), c.minimal);
    EXPECT_EQ(My::Maximal(c.list), c.maximal);
    EXPECT_EQ(My::Biggest(c.list), c.maximal);
}

// Floats differ from ints at the limits: the minimum must lie below +infinity and the maximum
// above -infinity. So {inf, inf} has no minimum but a maximum at 0, {-inf} is the reverse, and the
// largest finite float counts for both. In {NaN, 2, NaN, 1} the NaNs are skipped, leaving 1 at
// index 3 as minimum and 2 at index 1 as maximum.
INSTANTIATE_TEST_SUITE_P(Cases, ExtremeOfFloats,
                         ::testing::Values(FloatCase{{5, 3, 3, 7}, 1, 3}, FloatCase{{0.5f, -0.25f, 2.5f}, 1, 2}, FloatCase{{}, -1, -1},
                                           FloatCase{{kNaN, 2, kNaN, 1}, 3, 1}, FloatCase{{kNaN}, -1, -1}, FloatCase{{kInf, kInf}, -1, 0},
                                           FloatCase{{-kInf}, 0, -1}, FloatCase{{kInf, 1}, 1, 0},
                                           FloatCase{{std::numeric_limits<float>::max()}, 0, 0}));

// --- shuffling --------------------------------------------------------------------------------

// The permutation and the generator state a shuffle of `n` elements must leave, replayed on a
// generator of the same seed: c - 1 draws with bounds c, c - 1, ..., 2.
struct Replay {
    // order[i] is the starting index of the element that ends up at place i.
    std::vector<int> order;
    // The first draw after the shuffle, which shifts if the shuffle took too many or too few
    // draws.
    std::uint32_t nextDraw;
};

Replay replay(std::uint64_t seed, int count) {
    engine::Random r(seed);
    Replay out;
    out.order.resize(static_cast<std::size_t>(count));
    std::iota(out.order.begin(), out.order.end(), 0);
    // For count = 3: k from 0 to 2 is swapped with place 2, then k from 0 to 1 with place 1, and n
    // = 1 ends the loop after two draws.
    for (int n = count; n > 1;) {
        // Drawn before n falls, so k may equal the last open place and the element may stay where
        // it is.
        const int k = r.range(0, n);
        --n;
        std::swap(out.order[static_cast<std::size_t>(k)], out.order[static_cast<std::size_t>(n)]);
    }
    out.nextDraw = r.next();
    return out;
}

TEST(Shuffle, TakesCountMinusOneDrawsWithFallingBounds) {
    for (std::uint64_t seed : {1u, 2u, 77u, 123456u}) {
        for (int count : {2, 3, 5, 9}) {
            Replay expected = replay(seed, count);
            engine::sharedRandom().setSeed(seed);
            std::vector<int> list(static_cast<std::size_t>(count));
            std::iota(list.begin(), list.end(), 0);
            std::vector<int>& back = My::Shuffle(list);
            EXPECT_EQ(&back, &list);
            EXPECT_EQ(list, expected.order) << "seed " << seed << ", " << count << " elements";
            EXPECT_EQ(engine::sharedRandom().next(), expected.nextDraw) << "seed " << seed << ", " << count;
        }
    }
}

TEST(Shuffle, ZeroOrOneElementMakesNoDraw) {
    engine::Random fresh(42);
    // If either shuffle below drew a number, the shared generator would be one ahead and the last
    // check would see the second draw instead.
    const std::uint32_t first = fresh.next();
    engine::sharedRandom().setSeed(42);
    std::vector<float> none;
    std::array<int, 1> one{7};
    My::Shuffle(none);
    My::Shuffle(std::span<int>(one));
    EXPECT_EQ(one[0], 7);
    EXPECT_EQ(engine::sharedRandom().next(), first);
}

TEST(Shuffle, EveryContainerAndElementTypeShufflesTheSameWay) {
    // One permutation serves all the element types, because the draws depend on the seed and the
    // count, not on what is swapped.
    const Replay expected = replay(9, 5);
    auto check = [&](auto& container, auto make) {
        engine::sharedRandom().setSeed(9);
        // Refills the container in starting order, so place i must end up holding make(order[i]).
        for (int i = 0; i < 5; ++i) container[static_cast<std::size_t>(i)] = make(i);
        auto&& back = My::Shuffle(container);
        // Works for a vector and for a span: both must refer to the caller's storage, not to a
        // copy.
        EXPECT_EQ(&back[0], &container[0]);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(container[static_cast<std::size_t>(i)], make(expected.order[static_cast<std::size_t>(i)]));
    };
    engine::World world;
    std::vector<SceneObject*> objects;
    for (int i = 0; i < 5; ++i) objects.push_back(&world.createObject("O" + std::to_string(i)));
    auto object = [&](int i) { return objects[static_cast<std::size_t>(i)]; };
    auto transform = [&](int i) { return &objects[static_cast<std::size_t>(i)]->transform(); };
    auto number = [](int i) { return i; };
    auto real = [](int i) { return i * 0.5f; };
    auto colour = [](int i) { return engine::Color{i * 0.1f, 0, 0, 1}; };
    auto v2 = [](int i) { return engine::Vec2(i, -i); };
    auto v3 = [](int i) { return Vec3(i, 0, 1); };

    std::vector<SceneObject*> lo(5);
    std::vector<int> li(5);
    std::vector<float> lf(5);
    std::vector<engine::Color> lc(5);
    std::vector<Transform*> lt(5);
    std::vector<engine::Vec2> l2(5);
    std::vector<Vec3> l3(5);
    check(lo, object), check(li, number), check(lf, real), check(lc, colour), check(lt, transform), check(l2, v2), check(l3, v3);

    std::array<SceneObject*, 5> ao{};
    std::array<int, 5> ai{};
    std::array<float, 5> af{};
    std::array<engine::Color, 5> ac{};
    std::array<Transform*, 5> at{};
    std::array<engine::Vec2, 5> a2{};
    std::array<Vec3, 5> a3{};
    auto checkArray = [&](auto& array, auto make) {
        // check takes its container by lvalue reference, so the span needs a name; it views the
        // array, whose elements are shuffled in place.
        std::span span(array);
        check(span, make);
    };
    checkArray(ao, object), checkArray(ai, number), checkArray(af, real), checkArray(ac, colour), checkArray(at, transform),
        checkArray(a2, v2), checkArray(a3, v3);
}

// --- random values ------------------------------------------------------------------------------

TEST(RandomValues, RandComparesOneDrawInZeroToHundred) {
    engine::Random replica(5);
    engine::sharedRandom().setSeed(5);
    for (float percentage : {-10.0f, 0.0f, 25.0f, 50.0f, 99.0f, 100.0f, 150.0f}) {
        for (int i = 0; i < 200; ++i) {
            // The comparison is strict, so 0 and below give false. A percentage of exactly 100 is
            // left to the replica, as a draw of 100 would not be below it.
            const bool expected = replica.range(0.0f, 100.0f) < percentage;
            const bool got = My::Rand(percentage);
            ASSERT_EQ(got, expected) << "Percentage " << percentage << ", draw " << i;
            if (percentage <= 0) {
                ASSERT_FALSE(got);
            }
            if (percentage > 100) {
                ASSERT_TRUE(got);
            }
        }
    }
}

TEST(RandomValues, RanForwardsOneDrawOfEachKind) {
    engine::Random replica(11);
    engine::sharedRandom().setSeed(11);
    for (int i = 0; i < 100; ++i) {
        const float f = My::Ran(-2.0f, 3.0f);
        EXPECT_EQ(f, replica.range(-2.0f, 3.0f));
        EXPECT_GE(f, -2.0f);
        EXPECT_LE(f, 3.0f);
        const int n = My::Ran(4, 9);
        EXPECT_EQ(n, replica.range(4, 9));
        EXPECT_GE(n, 4);
        EXPECT_LT(n, 9);
    }
}

TEST(RandomValues, RandomVector3DrawsXThenYThenZ) {
    engine::Random replica(3);
    engine::sharedRandom().setSeed(3);
    for (int i = 0; i < 50; ++i) {
        const Vec3 box = My::RandomVector3(0, 1, 10, 20, -5, -4);
        // Drawn in separate statements because C++ leaves the order of evaluating function
        // arguments open.
        const float x = replica.range(0.0f, 1.0f);
        const float y = replica.range(10.0f, 20.0f);
        const float z = replica.range(-5.0f, -4.0f);
        EXPECT_EQ(box, Vec3(x, y, z));

        const Vec3 unit = My::RandomVector3();
        // Without arguments each axis is drawn from -1 to 1 and the vector is then scaled to
        // length 1.
        Vec3 raw{replica.range(-1.0f, 1.0f), 0, 0};
        raw.y = replica.range(-1.0f, 1.0f);
        raw.z = replica.range(-1.0f, 1.0f);
        EXPECT_FLOAT_EQ(unit.x, raw.x / glm::length(raw));
        EXPECT_FLOAT_EQ(unit.y, raw.y / glm::length(raw));
        EXPECT_NEAR(glm::length(unit), 1.0f, 1e-5f);

        EXPECT_NEAR(glm::length(My::RandomVector3(3.0f)), 3.0f, 1e-5f);
        // The call with a length took three draws as well; skipping them keeps the two generators
        // in step.
        for (int k = 0; k < 3; ++k) replica.next();
    }
}

TEST(RandomValues, DrawsOverNoWidthStillTakeTheirDraw) {
    // A flat box, a point range and an empty integer range each take the same draws as a
    // normal call, so the numbers after them do not shift.
    engine::Random replica(21);
    engine::sharedRandom().setSeed(21);
    EXPECT_EQ(My::RandomVector3(1, 1, -2, -2, 0.5f, 0.5f), Vec3(1, -2, 0.5f));
    EXPECT_EQ(My::Ran(1.5f, 1.5f), 1.5f);
    EXPECT_EQ(My::Ran(4, 4), 4);
    // A reversed int range gives its first argument, just like the empty one above.
    EXPECT_EQ(My::Ran(4, 2), 4);
    // Three draws for the vector and one for each of the three Ran calls.
    for (int i = 0; i < 6; ++i) replica.next();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(engine::sharedRandom().next(), replica.next()) << "draw " << i;
}

} // namespace
