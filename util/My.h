#pragma once
// My: the game's static utility class. Library functions for game code; it holds no state.
//
//   selection and randomness    Closest, Farest, Minimal, Maximal, Smallest, Biggest, Shuffle,
//                               Rand, Ran, RandomVector3                     (MySelection.cpp)
//   number and time formatting  ScoreShow, TimeMinSec                        (MyFormat.cpp)
//   scene tree and placement    FindChildByName, FindChildByTag, FindChildrenBy..., SetLayerRecursively,
//                               Get...Recursively, IsVisible, LookAtSmooth    (MyScene.cpp)
//   picking                     RayCast                                      (MyPicking.cpp)
//   placement                   SampleNormal, PlaceOnTerrain, PlaceOnLevel   (MyPlacement.cpp)
//   interpolation               Interpolate                                  (MyInterpolate.cpp)
//   materials and textures      ToOpaqueMode, ToFadeMode, TextureScale, _gpu_scale (MyRender.cpp)
//   haptics                     Vibro                                        (MyHaptics.cpp)
//
// Every random draw comes from the shared generator engine::sharedRandom(), in the order each
// function states: the draws decide which numbers later callers get, so they are part of the
// contract. Distances are straight-line distances between world positions, in float.
// Misuse that cannot give a sound result (a null list element, no main camera or active
// terrain where one is needed, a texture size below 1) throws std::invalid_argument naming the
// member and what was wrong; GPU failures throw std::runtime_error. Nothing here crashes.

#include "engine/Color.h"
#include "engine/Math.h"
#include "engine/input/Haptics.h"
#include "engine/render/Texture.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Camera;
class Material;
class MeshRenderer;
class RenderTarget;
class RigidBody;
class SceneObject;
class Terrain;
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
    static engine::SceneObject* Closest(const engine::SceneObject& Target, std::span<engine::SceneObject* const> List, int& index);
    static engine::SceneObject* Closest(std::span<engine::SceneObject* const> List, const engine::SceneObject& Target);
    static engine::Transform* Closest(std::span<engine::Transform* const> List, const engine::Transform& Target);
    static engine::Transform* Closest(const engine::Transform& Target, std::span<engine::Transform* const> List, int& index);
    static engine::SceneObject* Closest(std::span<engine::SceneObject* const> List, const engine::SceneObject& Target, int& index);
    static engine::Transform* Closest(std::span<engine::Transform* const> List, const engine::Transform& Target, int& index);

    static engine::Transform* Farest(const engine::Transform& Target, std::span<engine::Transform* const> List);
    static engine::Transform* Farest(const engine::Transform& Target, std::span<engine::Transform* const> List, int& index);
    static engine::SceneObject* Farest(const engine::SceneObject& Target, std::span<engine::SceneObject* const> List);
    static engine::SceneObject* Farest(const engine::SceneObject& Target, std::span<engine::SceneObject* const> List, int& index);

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
    /// One float draw in [min, max] (both ends reachable), also when min == max (gives min);
    /// reversed bounds give a number between them. See engine::Random::range for the widest
    /// and infinite bounds.
    static float Ran(float min, float max);
    /// One integer draw in [min, max); min when max <= min (still one draw of the shared
    /// generator).
    static int Ran(int min, int max);
    /// A direction of length 1: draws x, then y, then z in [-1, 1] and normalises; the zero
    /// vector when the drawn vector is no longer than 0.00001. Directions follow the cube of
    /// the draws, not an even spread over the sphere.
    static engine::Vec3 RandomVector3();
    /// RandomVector3() scaled by `Power` (a vector of length |Power|, or zero).
    static engine::Vec3 RandomVector3(float Power);
    /// A point of the box: x in [XMin, XMax], then y in [YMin, YMax], then z in [ZMin, ZMax];
    /// three draws, also for a flat box.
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

    // --- scene tree -------------------------------------------------------------------------
    // Names and tags compare as exact, case-sensitive strings; children are visited in child
    // order. Inactive objects are searched like active ones.

    /// Breadth first from `Parent` itself: `Parent`, then its children, then grandchildren...;
    /// the first transform whose object is named `Name`, or null.
    static engine::Transform* FindChildByName(engine::Transform& Parent, std::string_view Name);
    /// The same, matching the tag.
    static engine::Transform* FindChildByTag(engine::Transform& Parent, std::string_view Tag);
    /// Every descendant of `obj` named `Name` (never `obj` itself), depth-first pre-order.
    static std::vector<engine::Transform*> FindChildrenByName(engine::Transform& obj, std::string_view Name);
    /// The same, with `obj` itself tested first.
    static std::vector<engine::Transform*> FindChildrenByNameRecursion(engine::Transform& obj, std::string_view Name);
    /// Every descendant of `obj` tagged `Name`, depth-first pre-order.
    static std::vector<engine::Transform*> FindChildrenByTag(engine::Transform& obj, std::string_view Name);
    /// The same, with `obj` itself tested first.
    static std::vector<engine::Transform*> FindChildrenByTagRecursion(engine::Transform& obj, std::string_view Name);
    /// Sets the layer of `obj` and of every descendant.
    static void SetLayerRecursively(engine::SceneObject& obj, int newLayer);
    /// The first rigid body of `obj` and of each descendant, depth-first pre-order.
    static std::vector<engine::RigidBody*> GetRigidBodyRecursively(engine::SceneObject& obj);
    /// The first mesh renderer of `obj` and of each descendant, depth-first pre-order.
    static std::vector<engine::MeshRenderer*> GetMeshRendererRecursively(engine::Transform& obj);

    // --- visibility --------------------------------------------------------------------------

    /// Whether the target's world bounding box touches the main camera's view volume (inside or
    /// crossing its six planes). The box: the target's own mesh renderer's bounds when it has
    /// one; otherwise a point at its position grown over the bounds of the mesh renderers on the
    /// target and its active descendants (none when the target is inactive). A mesh renderer
    /// draws its own mesh, so there is no mesh without a renderer to bound. No main camera
    /// throws std::invalid_argument.
    static bool IsVisible(engine::SceneObject& target);
    static bool IsVisible(engine::SceneObject& target, const engine::Camera& camera);

    // --- picking -----------------------------------------------------------------------------
    // A ray from the camera (the main camera unless `Cam` is given; none throws
    // std::invalid_argument) through a screen point, in pixels from the top-left corner (the z of
    // `ScreenPoint` plays no part), or through the pointer's current position. It is cast
    // through the current world's physics (engine::PhysicsModule) with no length limit against
    // the default ray-cast layers, triggers skipped. The result is the hit collider's object,
    // or null on a miss; `point`, when not null, receives the hit point, or (-1000, -1000, -1000)
    // on a miss. A world without physics, or (for the pointer) without input, is a miss.
    // The point is given back through a pointer so that a screen point can never be taken for
    // the output by overload resolution.

    static engine::SceneObject* RayCast();
    static engine::SceneObject* RayCast(const engine::Camera& Cam);
    static engine::SceneObject* RayCast(const engine::Vec3& ScreenPoint);
    static engine::SceneObject* RayCast(engine::Vec3* point);
    static engine::SceneObject* RayCast(const engine::Vec3& ScreenPoint, engine::Vec3* point);

    // --- turning -----------------------------------------------------------------------------

    /// Turns `Object` part of the way toward looking at `Target`'s position (world up as up):
    /// the normalised blend of its rotation and the looking rotation by t = frame time x
    /// `SmoothSpeed`, clamped to [0, 1] (1 or more: fully turned in one call). Blends toward
    /// the nearer of q and -q. A target at the object's own position leaves it as it is.
    static engine::Transform& LookAtSmooth(engine::Transform& Object, const engine::Transform& Target, float SmoothSpeed);
    static engine::Transform& LookAtSmooth(engine::Transform& Object, const engine::Vec3& Point, float SmoothSpeed);

    // --- placement ---------------------------------------------------------------------------
    // The active terrain is engine::Terrain::active of the current world (its most recently
    // enabled one); the members that use it throw std::invalid_argument when there is none.

    /// The terrain's interpolated unit surface normal under `position`: u = (x - corner x) /
    /// width and v = (z - corner z) / length, each clamped to [0, 1], so positions outside the
    /// terrain sample its nearest edge. The y of `position` plays no part.
    static engine::Vec3 SampleNormal(const engine::Vec3& position);
    static engine::Vec3 SampleNormal(const engine::Vec3& position, const engine::Terrain& terrain);
    /// Turns `transform` so that the terrain's normal under it is its up, its forward laid onto
    /// the surface (an object looking straight along the normal takes its own up, laid onto the
    /// surface, as forward); with `SetHeight` also sets its world y to the terrain's surface
    /// height under it, keeping x and z. Gives back `transform`.
    static engine::Transform& PlaceOnTerrain(engine::Transform& transform, bool SetHeight);
    static engine::Transform& PlaceOnTerrain(engine::Transform& transform, const engine::Terrain& terrain, bool SetHeight);
    /// Casts a line from `Range` (at most 50 km) above `transform`'s world position to `Range`
    /// below it against the layers of `TerrainMask` (bit n = layer n; triggers skipped). On a hit: with
    /// `SetAngles` turns it as PlaceOnTerrain does with the hit's normal, then with `SetHeight`
    /// sets its world y to the hit's. On a miss (or a world without physics) its world y becomes
    /// `NormalHeight` whatever the flags say. x and z are kept. Gives back `transform`.
    static engine::Transform& PlaceOnLevel(engine::Transform& transform, std::uint32_t TerrainMask, float Range, float NormalHeight,
                                           bool SetHeight, bool SetAngles);

    // --- interpolation ---------------------------------------------------------------------------
    // One frame's step of a value from `Start` toward `End`, to be called once per frame with the
    // value it gave last time; it keeps no state. dt is the game clock's frame time
    // (engine::Time::delta of the current world; 0 without a world, so nothing moves).
    //   1. A value outside the run (beyond End, or before Start) restarts at a hundredth of one
    //      frame's step past Start.
    //   2. Unless it is already at End it moves by (End - Start) * dt / TimeTo: End is reached
    //      after TimeTo seconds of calls. With `Smooth` the move is scaled by
    //      min(2, max(0.27, 8p), max(0.27, 8(1 - p))), p the progress so far: slow at both ends,
    //      twice as fast between a quarter and three quarters (the run then takes another time).
    //   3. It never passes End.
    // Start == End gives the value back unchanged, whatever TimeTo is. A TimeTo of 0 (or NaN)
    // means no time at all: the result is End at once. A negative TimeTo is stepped like any
    // other, so the value moves back toward Start (and beyond; only End is clamped).
    // Vectors and rotations step each component on its own (x, y, z, then w); a rotation is not
    // normalised again.

    static float Interpolate(float Target, float Start, float End, float TimeTo, bool Smooth);
    /// The same; `Percent` receives the progress (Target - Start) / (End - Start) before this
    /// call's move (after a restart), and 1 when the value arrives at End (or Start == End, or
    /// TimeTo 0 or NaN).
    static float Interpolate(float Target, float Start, float End, float TimeTo, float& Percent, bool Smooth);
    static engine::Vec3 Interpolate(const engine::Vec3& Target, const engine::Vec3& Start, const engine::Vec3& End, float TimeTo,
                                    bool Smooth);
    static engine::Vec2 Interpolate(const engine::Vec2& Target, const engine::Vec2& Start, const engine::Vec2& End, float TimeTo,
                                    bool Smooth);
    static engine::Quat Interpolate(const engine::Quat& Target, const engine::Quat& Start, const engine::Quat& End, float TimeTo,
                                    bool Smooth);

    // --- materials ---------------------------------------------------------------------------

    /// Opaque drawing: tag "RenderType" "", "_SrcBlend" 1 (one), "_DstBlend" 0 (zero), "_ZWrite" 1,
    /// keywords "_ALPHATEST_ON", "_ALPHABLEND_ON", "_ALPHAPREMULTIPLY_ON" off, render queue -1
    /// (the shader's own). The material's mode setting is left as it is.
    static void ToOpaqueMode(engine::Material& material);
    /// Alpha-blended drawing: tag "RenderType" "Transparent", "_SrcBlend" 5 (source alpha),
    /// "_DstBlend" 10 (one minus source alpha), "_ZWrite" 0, only "_ALPHABLEND_ON" of the three
    /// keywords on, render queue 3000 (transparent).
    static void ToFadeMode(engine::Material& material);

    // --- textures ----------------------------------------------------------------------------
    // These draw with OpenGL: they need the platform layer's GL context (engine::Display) and
    // throw std::runtime_error without one, or when GL refuses the target.

    /// `src` resampled to `width` x `height` on the GPU with filter `mode` (which also becomes
    /// `src`'s filter; `src` is uploaded with its mipmaps rebuilt). The new texture (RGBA8, with
    /// mipmaps) holds the pixels in memory and is not uploaded by this call. The render target
    /// that was current before the call is current again afterwards, and the scratch target is
    /// released. Width or height of 0 or less throw std::invalid_argument.
    static std::shared_ptr<engine::Texture> TextureScale(engine::Texture& src, int width, int height, engine::FilterMode mode);
    /// The drawing step of TextureScale: sets `src`'s filter to `fmode` and uploads it with
    /// mipmaps, makes a new `width` x `height` off-screen target (32-bit depth) current, clears
    /// its colour to (0, 0, 0, 0) and its depth, and draws `src` over all of it. The target is
    /// given back so that its owner decides its life: it stays current while it lives (drawing
    /// returns to the window when it goes). Include engine/render/RenderTarget.h to hold it.
    static std::unique_ptr<engine::RenderTarget> _gpu_scale(engine::Texture& src, int width, int height, engine::FilterMode fmode);

    // --- haptics -----------------------------------------------------------------------------

    /// One haptic pulse of `kind` on the device's haptic motor (engine::Haptics::play); nothing
    /// on a device without one (no plain vibration, no game-pad rumble instead). None plays
    /// nothing.
    static void Vibro(engine::HapticKind kind);

private:
    static void alignToNormal(engine::Transform& transform, const engine::Vec3& normal);
};

} // namespace ironroad
