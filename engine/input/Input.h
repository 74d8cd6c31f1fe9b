#pragma once
// The input layer: the primary pointer, keys, mouse buttons, game pads 1..8 and the named axes
// and buttons of the input set-up (see InputSetup.h). A world module, reached as
// world.module<Input>().
//
// Frames. What is fed between two frames (the platform's events, a script, the bot) shows in
// the next frame: a press fed before frame N's runFrame reads as "went down" during frame N
// only, as held from frame N until it is released, and its release as "went up" during the
// frame after it is fed. The per-frame flags are cleared in endFrame. Input fed while a frame
// runs (between beginFrame and endFrame) is held back to the next frame, so no component reads
// an edge that others in the same frame missed.
//
// Quick presses. A press and its release fed in the same gap (a tap shorter than a frame) read
// as a press: went down and held during the next frame, at the position it went down, and
// went up during the frame after. Whatever is fed for the same control after such a release
// (the pointer's moves included) waits with it, in order, so two whole taps in one gap read
// as: frame N down and held at the first tap's position; frame N+1 up, down again and held at
// the second's; frame N+2 up. A release of everything (releaseAll, releasePad) that meets a
// press no frame has seen waits, with all input fed after it, for the next frame as well.
//
// Touches. The first finger down is the pointer; up to kMaxFingers - 1 more fingers are kept
// apart as fingers 2.. (numbered by the platform in the order they land), with the same frame
// rules as the pointer. The UI and aiming read only the pointer; touchWentDown() asks whether
// any touch began this frame, so a second finger counts while the first keeps aiming.
//
// Reading an axis or button name the set-up does not know gives 0 / false, with one warning per
// name. Feeding an unknown name creates it, so tests can feed names of their own (an input
// script's names are checked against the set-up when it is loaded, see InputScript.h).
// Readers allocate nothing.

#include "engine/Math.h"
#include "engine/WorldModule.h"
#include "engine/input/GamePad.h"
#include "engine/input/InputSetup.h"
#include "engine/input/KeyCode.h"

#include <array>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class World;

class Input : public WorldModule {
public:
    Input();

    /// The world's Input, added when it has none; a new one reads "input.json" from the world's
    /// assets folder when that file exists (LoadError when it is malformed).
    static Input& install(World& world);

    // --- set-up ------------------------------------------------------------------------------
    /// Replaces the named axes and buttons' bindings. Names read or fed before keep their ids.
    void setSetup(const InputSetup& setup);
    /// InputSetup::load then setSetup; LoadError naming the file on a fault (the old set-up stays).
    void loadSetup(const std::filesystem::path& file);
    const InputSetup& setup() const { return setup_; }

    // --- reading: the primary pointer (left mouse button or the first touch) ----------------
    bool pointerWentDown() const { return pointer_.down; }
    bool pointerHeld() const { return pointer_.held; }
    bool pointerWentUp() const { return pointer_.up; }
    /// Pixels from the top-left corner of the window; the last position fed (during the frame
    /// of a quick press, the position it went down at).
    Vec2 pointerPosition() const { return pointerPosition_; }

    // --- reading: every touch ----------------------------------------------------------------
    static constexpr int kMaxFingers = 10;
    /// The pointer or any other finger went down this frame.
    bool touchWentDown() const;
    /// Finger 1 is the pointer; 2..kMaxFingers the others; false / (0, 0) out of range.
    bool fingerHeld(int finger) const;
    bool fingerWentDown(int finger) const;
    Vec2 fingerPosition(int finger) const;

    // --- reading: keys, mouse buttons, pads -------------------------------------------------
    bool keyWentDown(KeyCode key) const { return keyEdge(key).down; }
    bool keyHeld(KeyCode key) const { return keyEdge(key).held; }
    bool keyWentUp(KeyCode key) const { return keyEdge(key).up; }
    /// The left button is the pointer.
    bool mouseButtonHeld(MouseButton b) const;
    bool mouseButtonWentDown(MouseButton b) const;
    /// Pad 1..8; 0 for a pad out of range.
    float padAxisValue(int pad, PadAxis axis) const;
    bool padButtonHeld(int pad, PadButton b) const;
    bool padButtonWentDown(int pad, PadButton b) const;
    bool padButtonWentUp(int pad, PadButton b) const;

    // --- reading: named axes and buttons ---------------------------------------------------
    /// -1..1 (see InputSetup.h for how sources combine).
    float axis(std::string_view name) const;
    bool buttonWentDown(std::string_view name) const;
    bool buttonHeld(std::string_view name) const;
    bool buttonWentUp(std::string_view name) const;
    bool hasAxis(std::string_view name) const { return axisIds_.find(name) != axisIds_.end(); }
    bool hasButton(std::string_view name) const { return buttonIds_.find(name) != buttonIds_.end(); }
    /// Ids for reading many names every frame without hashing; -1 for an unknown name (the
    /// id readers then give 0 / false, silently).
    int axisId(std::string_view name) const;
    int buttonId(std::string_view name) const;
    float axis(int id) const;
    bool buttonWentDown(int id) const;
    bool buttonHeld(int id) const;
    bool buttonWentUp(int id) const;

    // --- feeding (the platform, scripts, the bot) ------------------------------------------
    /// x, y in pixels from the top-left corner.
    void pointerDown(float x, float y);
    void pointerMove(float x, float y);
    void pointerUp();
    /// Finger 1 is the pointer (as pointerDown and so on); 2..kMaxFingers the other fingers.
    /// A finger out of range or a position that is not a number is logged and ignored.
    void fingerDown(int finger, float x, float y);
    void fingerMove(int finger, float x, float y);
    void fingerUp(int finger);
    /// A key by name (see KeyCode.h); an unknown name is logged and ignored.
    void key(std::string_view name, bool down);
    void key(KeyCode key, bool down);
    /// The left button is the pointer: down at the last pointer position.
    void mouseButton(MouseButton b, bool down);
    /// Sets a named axis as a device would (-1..1, clamped); it stays until fed again.
    void axis(std::string_view name, float value);
    void button(std::string_view name, bool down);
    /// Pad 1..8. Sticks -1..1, triggers 0..1 (clamped).
    void padAxis(int pad, PadAxis axis, float value);
    void padButton(int pad, PadButton b, bool down);
    /// Releases everything held and centres every axis (a pad unplugged, focus lost).
    void releaseAll();
    void releasePad(int pad);

    // --- recording ---------------------------------------------------------------------------
    /// One event as it is fed: the unit a recording keeps. `a` is the key code, the mouse
    /// button, the pad (1..8) or the id of the named axis or button (axisName, buttonName);
    /// `b` the pad's axis or button; x, y the pointer position or the axis value. Finger events
    /// are the fingers other than the pointer's: `a` is the finger, 2..kMaxFingers.
    enum class EventKind {
        PointerDown,
        PointerMove,
        PointerUp,
        Key,
        Mouse,
        PadAxis,
        PadButton,
        Axis,
        Button,
        ReleaseAll,
        ReleasePad,
        FingerDown,
        FingerMove,
        FingerUp
    };
    struct Event {
        EventKind kind;
        int a = 0, b = 0;
        float x = 0, y = 0;
        bool down = false;
    };
    /// Hears every event fed, in the order fed, before it is applied or held back; empty: none.
    void setFeedListener(std::function<void(const Event&)> listener) { listener_ = std::move(listener); }
    /// Feeds an event as a listener heard it. The caller keeps the fields in range (a recording's
    /// reader checks them); ids of named axes and buttons come from namedAxis / namedButton.
    void feedEvent(const Event& e) { feed(e); }
    /// The id of a named axis or button, created when new (as feeding the name does).
    int namedAxis(std::string_view name) { return ensureAxis(name); }
    int namedButton(std::string_view name) { return ensureButton(name); }
    /// The name of an axis or button id; "" for an unknown id.
    std::string_view axisName(int id) const;
    std::string_view buttonName(int id) const;

    // WorldModule
    void beginFrame(World&) override;
    /// A press of Escape (or a phone's back button) goes to the world as the back key; when no
    /// component takes it, the world is asked to quit.
    void lateFrame(World&) override;
    void endFrame(World&) override;

private:
    struct Edge {
        bool held = false, down = false, up = false;
        /// A release came before any frame saw the press: it and what follows for this
        /// control wait for the next frame.
        bool waiting = false;
        void press() {
            if (!held) held = down = true;
        }
        void release() {
            if (held) held = false, up = true;
        }
        /// Pressed since the last frame ended: no frame has read it yet.
        bool unseenPress() const { return down; }
    };
    struct NamedAxis {
        int binding = -1; // index into setup_.axes
        float fed = 0;
    };
    struct NamedButton {
        int binding = -1; // index into setup_.buttons
        Edge fed;
        bool heldAtEnd = false; // combined state at the end of the last frame
    };
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using IdMap = std::unordered_map<std::string, int, NameHash, std::equal_to<>>;

    const Edge& keyEdge(KeyCode key) const;
    void feed(const Event& e);
    void apply(const Event& e);
    /// The control an event presses, releases or moves; null for axes and releases of many.
    Edge* edgeOf(const Event& e);
    bool padHasUnseenPress(int pad) const;
    bool anyUnseenPress() const;
    void releasePadNow(int pad);
    int ensureAxis(std::string_view name);
    int ensureButton(std::string_view name);
    bool warnUnknown(std::string_view kind, std::string_view name) const;
    float padAxisReading(int pad, PadAxis axis, float deadZone) const;
    bool buttonSourceHeld(const NamedButton& b) const;
    bool buttonSourceDown(const NamedButton& b) const;
    bool buttonSourceUp(const NamedButton& b) const;
    template <class F> bool anyPad(int pad, F&& test) const;

    InputSetup setup_;
    Edge pointer_;
    Vec2 pointerPosition_{0, 0};
    // The fingers other than the pointer's: index finger - 2.
    std::array<Edge, kMaxFingers - 1> fingers_{};
    std::array<Vec2, kMaxFingers - 1> fingerPositions_{};
    std::array<Vec2, kMaxFingers - 1> fingerPressPositions_{};
    std::array<Edge, kKeyCodeCount> keys_{};
    std::array<Edge, static_cast<int>(MouseButton::Count)> mouse_{};
    std::array<std::array<Edge, static_cast<int>(PadButton::Count)>, kMaxPads> padButtons_{};
    std::array<std::array<float, static_cast<int>(PadAxis::Count)>, kMaxPads> padAxes_{};
    std::vector<NamedAxis> axes_;
    std::vector<NamedButton> buttons_;
    IdMap axisIds_, buttonIds_;
    Vec2 pressPosition_{0, 0};   // where the pointer went down last
    std::vector<Event> pending_; // fed during a frame
    std::vector<Event> waiting_; // held back by a quick press, for the next frame
    std::vector<Event> replay_;  // scratch for replaying waiting_
    bool allWaiting_ = false;    // a release of many is waiting: everything after it waits too
    bool inFrame_ = false;
    bool flagsTouched_ = true; // an event other than a pointer move was applied since the last clear
    mutable std::set<std::string, std::less<>> warnedAxes_, warnedButtons_;
    std::function<void(const Event&)> listener_;
};

} // namespace engine
