// Selection and randomness of My.

#include "util/My.h"

#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace ironroad {
namespace {

float distance(const engine::Vec3& a, const engine::Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// These two overloads let pickIndex serve lists of either type. They dereference without a check,
// so pickIndex has to test for null first.
const engine::Transform& transformOf(const engine::Transform* t) { return *t; }
const engine::Transform& transformOf(const engine::SceneObject* o) { return o->transform(); }

// Nearest (farthest = false) or farthest element; -1 for an empty list.
template <class T> int pickIndex(const char* member, const engine::Transform& target, std::span<T* const> list, bool farthest) {
    // An empty list ends here, before Target's position is read.
    if (list.empty()) return -1;
    const engine::Vec3 from = target.position();
    // Either start value lets the first element with a finite distance above 0 take the lead. If
    // no element beats it, as when all sit exactly at the target in a farthest search, index 0
    // stands.
    float best = farthest ? 0.0f : std::numeric_limits<float>::infinity();
    int index = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The scan has no early exit, so a null anywhere in the list throws, even after a good
        // candidate was found.
        if (!list[i]) throw std::invalid_argument(std::string("My.") + member + ": List[" + std::to_string(i) + "] is null");
        const float d = distance(transformOf(list[i]).position(), from);
        // The strict comparison keeps the first of equals: distances 4, 2, 2 give index 1 for the
        // nearest.
        if (farthest ? d > best : d < best) {
            best = d;
            index = static_cast<int>(i);
        }
    }
    return index;
}

// `index` is always written unless pickIndex throws: -1 goes with a null result, and otherwise it
// is the place of the returned element in `list`.
template <class T> T* pick(const char* member, const engine::Transform& target, std::span<T* const> list, bool farthest, int& index) {
    index = pickIndex(member, target, list, farthest);
    return index < 0 ? nullptr : list[static_cast<std::size_t>(index)];
}

template <class T> T* pick(const char* member, const engine::Transform& target, std::span<T* const> list, bool farthest) {
    int index = 0;
    return pick(member, target, list, farthest, index);
}

// First finds the extreme value, then looks for where it first occurs: {3, 1, 1} with "less" gives
// the value 1 and index 1. The result is -1 when the list is empty or no element equals the value
// found, as in a list of nothing but NaN.
template <class T, class Better> int extremeIndex(std::span<const T> list, T start, Better better) {
    T m = start;
    for (const T& v : list)
        if (better(v, m)) m = v;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == m) return static_cast<int>(i);
    return -1;
}

// Shuffles in place: each round swaps a drawn element into the last open slot and then closes that
// slot. Three elements take two draws, and a list of none or one takes no draw, leaving the shared
// random sequence where it was.
template <class T> std::span<T> shuffle(std::span<T> list) {
    engine::Random& random = engine::sharedRandom();
    int n = static_cast<int>(list.size());
    while (n > 1) {
        // Drawn before `n` drops, so the last open element can be swapped with itself and stay
        // put. `k` has to lie in 0 to n - 1.
        const int k = random.range(0, n);
        --n;
        std::swap(list[static_cast<std::size_t>(k)], list[static_cast<std::size_t>(n)]);
    }
    return list;
}

// The span looks into the vector's own storage, so the caller's list itself is reordered and then
// returned for chaining.
template <class T> std::vector<T>& shuffle(std::vector<T>& list) {
    shuffle(std::span<T>(list));
    return list;
}

engine::Vec3 normalisedOrZero(const engine::Vec3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Very short vectors become zero instead of being divided by a length near 0. A NaN length
    // fails the comparison too and also gives zero.
    return length > 0.00001f ? v / length : engine::Vec3(0, 0, 0);
}

} // namespace

// --- nearest and farthest ---------------------------------------------------------------------

engine::Transform* My::Closest(const engine::Transform& Target, std::span<engine::Transform* const> List) {
    // Target is not skipped if it is in List itself: at distance 0 it would be the nearest. An
    // empty List gives null.
    return pick("Closest", Target, List, false);
}
engine::SceneObject* My::Closest(const engine::SceneObject& Target, std::span<engine::SceneObject* const> List) {
    return pick("Closest", Target.transform(), List, false);
}
engine::SceneObject* My::Closest(const engine::SceneObject& Target, std::span<engine::SceneObject* const> List, int& index) {
    return pick("Closest", Target.transform(), List, false, index);
}
// The overloads that take List first differ from the others only in argument order.
engine::SceneObject* My::Closest(std::span<engine::SceneObject* const> List, const engine::SceneObject& Target) {
    return pick("Closest", Target.transform(), List, false);
}
engine::Transform* My::Closest(std::span<engine::Transform* const> List, const engine::Transform& Target) {
    return pick("Closest", Target, List, false);
}
engine::Transform* My::Closest(const engine::Transform& Target, std::span<engine::Transform* const> List, int& index) {
    return pick("Closest", Target, List, false, index);
}
engine::SceneObject* My::Closest(std::span<engine::SceneObject* const> List, const engine::SceneObject& Target, int& index) {
    return pick("Closest", Target.transform(), List, false, index);
}
engine::Transform* My::Closest(std::span<engine::Transform* const> List, const engine::Transform& Target, int& index) {
    return pick("Closest", Target, List, false, index);
}

// Farest follows the same rules as Closest: null for an empty List, an exception for a null
// element, the first of equals.
engine::Transform* My::Farest(const engine::Transform& Target, std::span<engine::Transform* const> List) {
    return pick("Farest", Target, List, true);
}
engine::Transform* My::Farest(const engine::Transform& Target, std::span<engine::Transform* const> List, int& index) {
    return pick("Farest", Target, List, true, index);
}
engine::SceneObject* My::Farest(const engine::SceneObject& Target, std::span<engine::SceneObject* const> List) {
    return pick("Farest", Target.transform(), List, true);
}
engine::SceneObject* My::Farest(const engine::SceneObject& Target, std::span<engine::SceneObject* const> List, int& index) {
    return pick("Farest", Target.transform(), List, true, index);
}

// --- index of the extreme value ---------------------------------------------------------------

int My::Minimal(std::span<const int> List) {
    // Returns the position of the smallest value, not the value. The start is the largest int, so
    // a list holding only that number still finds it in the second pass.
    return extremeIndex(List, std::numeric_limits<int>::max(), [](int v, int m) { return v < m; });
}
int My::Minimal(std::span<const float> List) {
    // NaN elements are passed over, since every comparison with them is false: {NaN, 2, 1} gives
    // 2.
    return extremeIndex(List, std::numeric_limits<float>::max(), [](float v, float m) { return v < m; });
}
int My::Maximal(std::span<const int> List) {
    return extremeIndex(List, std::numeric_limits<int>::min(), [](int v, int m) { return v > m; });
}
int My::Maximal(std::span<const float> List) {
    // The start is -max because the float limit called min() is the smallest positive normal
    // number; from there {-3, -1} would never find a larger value and would give -1 instead of
    // index 1.
    return extremeIndex(List, -std::numeric_limits<float>::max(), [](float v, float m) { return v > m; });
}

// --- shuffling --------------------------------------------------------------------------------

std::vector<engine::SceneObject*>& My::Shuffle(std::vector<engine::SceneObject*>& List) { return shuffle(List); }
std::vector<int>& My::Shuffle(std::vector<int>& List) { return shuffle(List); }
std::vector<float>& My::Shuffle(std::vector<float>& List) { return shuffle(List); }
std::vector<engine::Color>& My::Shuffle(std::vector<engine::Color>& List) { return shuffle(List); }
std::vector<engine::Transform*>& My::Shuffle(std::vector<engine::Transform*>& List) { return shuffle(List); }
std::vector<engine::Vec2>& My::Shuffle(std::vector<engine::Vec2>& List) { return shuffle(List); }
std::vector<engine::Vec3>& My::Shuffle(std::vector<engine::Vec3>& List) { return shuffle(List); }
// The span versions reorder the caller's elements too; the returned span views the same storage,
// which must outlive it.
std::span<engine::SceneObject*> My::Shuffle(std::span<engine::SceneObject*> List) { return shuffle(List); }
std::span<int> My::Shuffle(std::span<int> List) { return shuffle(List); }
std::span<float> My::Shuffle(std::span<float> List) { return shuffle(List); }
std::span<engine::Color> My::Shuffle(std::span<engine::Color> List) { return shuffle(List); }
std::span<engine::Transform*> My::Shuffle(std::span<engine::Transform*> List) { return shuffle(List); }
std::span<engine::Vec2> My::Shuffle(std::span<engine::Vec2> List) { return shuffle(List); }
std::span<engine::Vec3> My::Shuffle(std::span<engine::Vec3> List) { return shuffle(List); }

// --- random values ----------------------------------------------------------------------------

bool My::Rand(float Percentage) { return engine::sharedRandom().range(0.0f, 100.0f) < Percentage; }

float My::Ran(float min, float max) { return engine::sharedRandom().range(min, max); }

// Two int arguments choose this overload and two floats the one above, so Ran(0, 1) and Ran(0.0f,
// 1.0f) draw different kinds of number.
int My::Ran(int min, int max) { return engine::sharedRandom().range(min, max); }

engine::Vec3 My::RandomVector3() {
    engine::Random& random = engine::sharedRandom();
    // Separate statements: the draw order x, y, z is part of the contract.
    const float x = random.range(-1.0f, 1.0f);
    const float y = random.range(-1.0f, 1.0f);
    const float z = random.range(-1.0f, 1.0f);
    // The result has length 1, or is zero when the draw lands almost at the centre, so callers
    // must allow for a zero vector. The point comes from a cube, so directions toward its corners
    // are more frequent than those toward its faces.
    return normalisedOrZero({x, y, z});
}

// Power becomes the length of the vector; a negative one flips the direction, and a zero vector
// stays zero.
engine::Vec3 My::RandomVector3(float Power) { return RandomVector3() * Power; }

// Each axis has its own range and the result is not normalised. The draws are separate statements
// here too, because the order in which function arguments are evaluated is not fixed in C++.
engine::Vec3 My::RandomVector3(float XMin, float XMax, float YMin, float YMax, float ZMin, float ZMax) {
    engine::Random& random = engine::sharedRandom();
    const float x = random.range(XMin, XMax);
    const float y = random.range(YMin, YMax);
    const float z = random.range(ZMin, ZMax);
    return {x, y, z};
}

} // namespace ironroad
