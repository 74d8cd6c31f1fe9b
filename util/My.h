#pragma once
// My: the game's static utility class. Library functions for game code; it holds no state.
//
//   selection and randomness    Closest, Farest, Minimal, Maximal, Smallest, Biggest, Shuffle,
//                               Rand, Ran, RandomVector3                     (MySelection.cpp)
//   number and time formatting  ScoreShow, TimeMinSec                        (MyFormat.cpp)
//
// Every random draw comes from the shared generator engine::sharedRandom(), in the order each
// function states: the draws decide which numbers later callers get, so they are part of the
// contract. Distances are straight-line distances between world positions, in float.

#include "engine/Color.h"
#include "engine/Math.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class SceneObject;
class Transform;
} // namespace engine

namespace ironroad {

class My {
public:
    My() = delete;

    // --- nearest and farthest ----------------------------------------------------------------
    // The element of `List` whose world position is nearest to (Closest) or farthest from
    // (Farest) the position of `Target`. Ties go to the element that comes first; for Farest an
    // element at distance 0 never replaces element 0, so a list whose elements all lie at the
    // target's position gives element 0. `index` receives the chosen element's index.
    // An empty list gives null and `index` -1. A null element throws std::invalid_argument
    // naming its index (no element is skipped silently).

    static engine::Transform* Closest(const engine::Transform& Target, std::span<engine::Transform* const> List);
    static engine::SceneObject* Closest(const engine::SceneObject& Target, std::span<engine::SceneObject* const> List);
    static engine::SceneObject* Closest(const engine::SceneObject& Target, std::span<engine::SceneObject* const> List,
                                        int& index);
    static engine::SceneObject* Closest(std::span<engine::SceneObject* const> List, const engine::SceneObject& Target);
    static engine::Transform* Closest(std::span<engine::Transform* const> List, const engine::Transform& Target);
    static engine::Transform* Closest(const engine::Transform& Target, std::span<engine::Transform* const> List,
                                      int& index);
    static engine::SceneObject* Closest(std::span<engine::SceneObject* const> List, const engine::SceneObject& Target,
                                        int& index);
    static engine::Transform* Closest(std::span<engine::Transform* const> List, const engine::Transform& Target,
                                      int& index);

    static engine::Transform* Farest(const engine::Transform& Target, std::span<engine::Transform* const> List);
    static engine::Transform* Farest(const engine::Transform& Target, std::span<engine::Transform* const> List,
                                     int& index);
    static engine::SceneObject* Farest(const engine::SceneObject& Target, std::span<engine::SceneObject* const> List);
    static engine::SceneObject* Farest(const engine::SceneObject& Target, std::span<engine::SceneObject* const> List,
                                       int& index);

    // --- index of the extreme value ------------------------------------------------------------
    // Index of the first smallest (Minimal) or largest (Maximal) element, or -1 when there is
    // none. The scan starts from the type's largest (for Minimal) or smallest (for Maximal)
    // finite value and keeps strictly better elements, so: an empty list gives -1; NaN elements
    // are skipped; an int list holding only 2147483647 gives 0 from Minimal, but a float list
    // holding only +infinity gives -1 from Minimal (and only -infinity gives -1 from Maximal).
    // Smallest and Biggest are the same as Minimal and Maximal.

    static int Minimal(std::span<const int> List);
    static int Minimal(std::span<const float> List);
    static int Maximal(std::span<const int> List);
    static int Maximal(std::span<const float> List);
    static int Smallest(std::span<const int> List) { return Minimal(List); }
    static int Smallest(std::span<const float> List) { return Minimal(List); }
    static int Biggest(std::span<const int> List) { return Maximal(List); }
    static int Biggest(std::span<const float> List) { return Maximal(List); }

    // --- shuffling -----------------------------------------------------------------------------
    // Fisher-Yates in place; gives back the same container. With c elements, c >= 2, it takes
    // exactly c - 1 integer draws with upper bounds c, c - 1, ..., 2 (k in [0, n), then swap
    // k with n - 1); 0 or 1 element make no draw. Fixed-length arrays are passed as spans
    // (std::array and C arrays convert) and the span over the same elements is given back.

    static std::vector<engine::SceneObject*>& Shuffle(std::vector<engine::SceneObject*>& List);
    static std::vector<int>& Shuffle(std::vector<int>& List);
    static std::vector<float>& Shuffle(std::vector<float>& List);
    static std::vector<engine::Color>& Shuffle(std::vector<engine::Color>& List);
    static std::vector<engine::Transform*>& Shuffle(std::vector<engine::Transform*>& List);
    static std::vector<engine::Vec2>& Shuffle(std::vector<engine::Vec2>& List);
    static std::vector<engine::Vec3>& Shuffle(std::vector<engine::Vec3>& List);
    static std::span<engine::SceneObject*> Shuffle(std::span<engine::SceneObject*> List);
    static std::span<int> Shuffle(std::span<int> List);
    static std::span<float> Shuffle(std::span<float> List);
    static std::span<engine::Color> Shuffle(std::span<engine::Color> List);
    static std::span<engine::Transform*> Shuffle(std::span<engine::Transform*> List);
    static std::span<engine::Vec2> Shuffle(std::span<engine::Vec2> List);
    static std::span<engine::Vec3> Shuffle(std::span<engine::Vec3> List);

    // --- random values -------------------------------------------------------------------------

    /// True with a chance of `Percentage` in 100: one float draw in [0, 100], true when it is
    /// strictly below `Percentage` (0 or less: never; above 100: always; NaN: never).
    static bool Rand(float Percentage);
    /// One float draw in [min, max] (both ends reachable); min when max <= min (still one draw).
    static float Ran(float min, float max);
    /// One integer draw in [min, max); min when max <= min (still one draw).
    static int Ran(int min, int max);
    /// A direction of length 1: draws x, then y, then z in [-1, 1] and normalises; the zero
    /// vector when the drawn vector is no longer than 0.00001. Directions follow the cube of
    /// the draws, not an even spread over the sphere.
    static engine::Vec3 RandomVector3();
    /// RandomVector3() scaled by `Power` (a vector of length |Power|, or zero).
    static engine::Vec3 RandomVector3(float Power);
    /// A point of the box: x in [XMin, XMax], then y in [YMin, YMax], then z in [ZMin, ZMax].
    static engine::Vec3 RandomVector3(float XMin, float XMax, float YMin, float YMax, float ZMin, float ZMax);

    // --- number and time formatting ----------------------------------------------------------

    /// A score in short form with a magnitude suffix: "", "k", "M", "B", "T", then "aa".."az"
    /// (10^15 .. 10^90) and "ba".."bz" (10^93 .. 10^168). First sets the calling thread's number
    /// locale to en-US (it stays so for later formatting on this thread; see NumberLocale).
    /// While the value is at least 990 it is divided by 1000 and cut down to one decimal
    /// (1999 -> "1.9k", 990 -> "0.9k", 989999 -> "990k"); one decimal is shown only when a
    /// suffix was taken and the value is at most 100 with a fraction (12345 -> "12.3k",
    /// 100500 -> "101k"). Rounding: 15 significant digits, then halves away from zero
    /// (2.5 -> "3"). Negative numbers never get a suffix (-5000 -> "-5000").
    /// Values past the table stay at the last suffix with a larger figure (1e171 -> "1000bz");
    /// +infinity gives "Infinity", -infinity "-Infinity" and NaN "NaN".
    static std::string ScoreShow(double Score);
    static std::string ScoreShow(float Score) { return ScoreShow(static_cast<double>(Score)); }
    static std::string ScoreShow(int Score) { return ScoreShow(static_cast<double>(Score)); }

    /// Seconds as "MM:SS" (each part at least two digits; minutes are not folded into hours:
    /// 3600 -> "60:00"), computed in float: s = fmod(Timer, 60) and m = (Timer - s) / 60, both
    /// truncated toward zero. A negative `Timer` gives negative parts, each with a "0" in front
    /// (-65 -> "0-1:0-5"). With `FPSShow`, appends " " and the last frame's rate: 1 / the game
    /// clock's frame time (engine::Time::delta of the current world), taken to 6 significant
    /// digits (a float frame time of 1/60 s gives 60, not 59.99999) and truncated. No world, or
    /// a frame time of 0 (a paused game), gives a rate of 0. Parts beyond the int range are
    /// held at its ends; a NaN or infinite `Timer` gives "00:00". `Result` plays no part.
    static std::string TimeMinSec(std::string_view Result, float Timer, bool FPSShow);
};

} // namespace ironroad
