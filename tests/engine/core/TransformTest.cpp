/*
 * Checks the conversions between Euler angles and quaternions, then the parent and child tree of
 * transforms. The math tests need no world; each tree test builds its objects in its own
 * TestWorld, so no objects carry over between tests. The tree tests change local or world values
 * on one node and read the effect on nodes below it through positions, paths and version numbers.
 * The last test runs a long pseudo-random mix of such steps against a simple model kept beside the
 * tree.
 */
#include "engine/Math.h"
#include "tests/support/TestWorld.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

using namespace engine;

namespace {

void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(MathEuler, RoundTripReadsBackInZeroTo360) {
    const Vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {350, 90.5f, 0}, {-30, -45, -60}, {89, 181, 271}, {45, 270, 15}};
    for (const Vec3& e : cases) {
        Vec3 back = toEuler(fromEuler(e));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            // The range is half open: a full turn has to read back as 0, not 360.
            EXPECT_LT(back[i], 360.0f);
        }
        // Same rotation either way.
        Quat a = fromEuler(e), b = fromEuler(back);
        // Unit quaternions q and -q turn vectors alike, so the dot product of equal rotations is 1
        // or -1; abs accepts both.
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f) << e.x << "," << e.y << "," << e.z;
    }
    // Each negative angle comes back one turn higher, such as -30 + 360 = 330.
    expectNear(toEuler(fromEuler({-30, -45, -60})), {330, 315, 300}, 1e-3f);
}

TEST(MathEuler, AxesFollowTheConvention) {
    expectNear(fromEuler({0, 90, 0}) * kForward, kRight); // yaw turns forward toward right
    expectNear(fromEuler({90, 0, 0}) * kForward, -kUp);   // pitch down
    // Roll first, then pitch, then yaw.
    Quat q = fromEuler({30, 40, 50});
    // A quaternion product applies its rightmost factor first, so the 50 degree roll stands last
    // and the 40 degree yaw first.
    Quat expected = glm::angleAxis(glm::radians(40.0f), kUp) * glm::angleAxis(glm::radians(30.0f), kRight) *
                    glm::angleAxis(glm::radians(50.0f), kForward);
    EXPECT_NEAR(std::abs(glm::dot(q, expected)), 1.0f, 1e-6f);
    expectNear(lookRotation({1, 0, 0}) * kForward, {1, 0, 0});
}

TEST(TransformTree, ReparentingKeepsTheWorldPlace) {
    TestWorld t;
    SceneObject& a = t->createObject("A");
    a.transform().setPosition({10, 0, 0});
    a.transform().setEuler({0, 90, 0});
    a.transform().setLocalScale({2, 2, 2});
    SceneObject& b = t->createObject("B");
    b.transform().setPosition({1, 2, 3});
    b.transform().setEuler({0, 45, 0});

    // Keeping the world place means new local values that cancel A's: a yaw of 45 - 90 = -45 and a
    // scale of 1 / 2 = 0.5.
    ASSERT_TRUE(b.transform().setParent(&a.transform()));
    expectNear(b.transform().position(), {1, 2, 3});
    expectNear(b.transform().euler(), {0, 45, 0}, 1e-3f);
    expectNear(b.transform().lossyScale(), {1, 1, 1});
    EXPECT_EQ(t->roots().size(), 1u);
    EXPECT_EQ(t->findObject("A/B"), &b);

    a.transform().translate({0, 5, 0}); // children follow their parent
    expectNear(b.transform().position(), {1, 7, 3});

    // As a root again, B has local values equal to its world values, which the check after the
    // next re-parenting relies on.
    ASSERT_TRUE(b.transform().setParent(nullptr));
    expectNear(b.transform().position(), {1, 7, 3});
    EXPECT_EQ(t->roots().size(), 2u);

    // Without keeping the world place the local values stay.
    b.transform().setParent(&a.transform(), false);
    expectNear(b.transform().localPosition(), {1, 7, 3});
    // The unchanged local numbers are now read in A's space, so A's scale, turn and position all
    // act on them.
    expectNear(b.transform().position(), a.transform().transformPoint({1, 7, 3}));
}

TEST(TransformTree, RefusesCyclesAndFindsChildrenByPath) {
    TestWorld t;
    SceneObject& a = t->createObject("A");
    SceneObject& b = t->createObject("B", &a.transform());
    SceneObject& c = t->createObject("C", &b.transform());
    // C sits below A, so this would close a loop; the tree must stay as it was, which the path
    // check below confirms.
    EXPECT_FALSE(a.transform().setParent(&c.transform()));
    EXPECT_FALSE(a.transform().setParent(&a.transform()));
    EXPECT_EQ(a.transform().find("B/C"), &c.transform());
    EXPECT_EQ(a.transform().find("B/X"), nullptr);
    EXPECT_EQ(c.path(), "A/B/C");
    SceneObject& d = t->createObject("D", &a.transform());
    // D was created after B, so moving it to the front pushes B from index 0 to 1.
    d.transform().setSiblingIndex(0);
    EXPECT_EQ(&a.transform().child(0), &d.transform());
    EXPECT_EQ(b.transform().siblingIndex(), 1);
    EXPECT_THROW(a.transform().child(5), std::out_of_range);
}

TEST(TransformTree, VersionChangesWhenAnAncestorMoves) {
    TestWorld t;
    SceneObject& a = t->createObject("A");
    SceneObject& b = t->createObject("B", &a.transform());
    auto v = b.transform().version();
    a.transform().setPosition({1, 0, 0});
    auto v2 = b.transform().version();
    EXPECT_NE(v, v2);
    // Only the version was read since the first move, so marking nodes as out of date must not
    // stop at ones already marked without renewing their version.
    a.transform().setPosition({2, 0, 0}); // a second move before anyone read the matrix
    EXPECT_NE(b.transform().version(), v2);
    expectNear(b.transform().position(), {2, 0, 0});
}

TEST(TransformTree, EveryVersionReadSeesTheNextChangeAboveItAndMatricesStayRight) {
    // A tree of four levels, two leaves; a fixed random mix of moves at every level, reads of
    // versions at every level, reads of world positions and a re-parent now and then. After any
    // change to a node or an ancestor, the node's version differs from the one last read from
    // it, and its world position is the chain of its local values.
    TestWorld t;
    SceneObject& root = t->createObject("Root");
    SceneObject& mid = t->createObject("Mid", &root.transform());
    SceneObject& low = t->createObject("Low", &mid.transform());
    SceneObject& leaf = t->createObject("Leaf", &low.transform());
    SceneObject& side = t->createObject("Side", &mid.transform());
    // The order matters: lastRead and changedSinceRead run parallel to this list, and index 4 is
    // used directly for the side leaf.
    std::vector<SceneObject*> all = {&root, &mid, &low, &leaf, &side};
    std::vector<std::uint64_t> lastRead;
    for (SceneObject* o : all) lastRead.push_back(o->transform().version());
    std::vector<bool> changedSinceRead(all.size(), false);
    // isChildOf has to hold for a node and itself too, or a moved node would not be marked as
    // changed.
    auto isAncestorOrSelf = [](SceneObject* a, SceneObject* b) { return b->transform().isChildOf(a->transform()); };
    // Recomputes the world position from local values alone, as a reference for the engine's own
    // result. Parents are inserted at the front, so the matrices multiply from the root down;
    // column 3 of the product holds the translation.
    auto expectedPosition = [](SceneObject* o) {
        Mat4 m(1.0f);
        std::vector<Transform*> chain;
        for (Transform* x = &o->transform(); x; x = x->parent()) chain.insert(chain.begin(), x);
        for (Transform* x : chain)
            m = m * glm::translate(Mat4(1.0f), x->localPosition()) * glm::mat4_cast(x->localRotation()) *
                glm::scale(Mat4(1.0f), x->localScale());
        return Vec3(m[3]);
    };
    std::uint32_t seed = 12345;
    // Unsigned overflow wraps, so the fixed seed repeats its sequence. The low bits of such a
    // generator have short periods, hence the shift; n must not be 0.
    auto next = [&](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 3000; ++step) {
        const std::size_t i = next(static_cast<std::uint32_t>(all.size()));
        SceneObject* o = all[i];
        switch (next(5)) {
        case 0:
        case 1: { // a move
            o->transform().setLocalPosition(Vec3(float(next(20)) - 10, float(next(20)) - 10, float(next(20)) - 10));
            if (next(2)) o->transform().setLocalEuler(Vec3(0, float(next(360)), 0));
            // Uses the parents of this moment, so the side leaf is marked through Low only while
            // it hangs there.
            for (std::size_t j = 0; j < all.size(); ++j)
                if (isAncestorOrSelf(o, all[j])) changedSinceRead[j] = true;
            break;
        }
        case 2: { // a version read
            const std::uint64_t v = o->transform().version();
            // The equal branch matters as well: reading versions or positions must not itself
            // change a version.
            if (changedSinceRead[i])
                EXPECT_NE(v, lastRead[i]) << "step " << step << " " << o->name();
            else
                EXPECT_EQ(v, lastRead[i]) << "step " << step << " " << o->name();
            lastRead[i] = v;
            changedSinceRead[i] = false;
            break;
        }
        case 3: { // a world position read
            const Vec3 p = o->transform().position(), e = expectedPosition(o);
            EXPECT_NEAR(p.x, e.x, 1e-3f) << "step " << step;
            EXPECT_NEAR(p.y, e.y, 1e-3f) << "step " << step;
            EXPECT_NEAR(p.z, e.z, 1e-3f) << "step " << step;
            break;
        }
        case 4: { // the side leaf changes parent between Mid and Low (keeping its local values)
            if (next(4) != 0) break;
            // Picks whichever of the two is not the current parent, so the call always makes a
            // real change.
            Transform* to = side.transform().parent() == &mid.transform() ? &low.transform() : &mid.transform();
            side.transform().setParent(to, /*keepWorld=*/false);
            // The side leaf has no children, so its own flag is the only one to set.
            changedSinceRead[4] = true;
            break;
        }
        }
    }
}

} // namespace
