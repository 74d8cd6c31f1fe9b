/*
 * Turns input events into state that stays the same for a whole frame, read either per control or
 * through the named axes and buttons of the set-up. The feeding methods check their arguments and
 * pass an event to feed(), which applies it at once between frames and queues it during one.
 * apply() changes the state, but holds back a release whose press no frame has seen yet.
 * endFrame() clears the down and up flags and then applies what was held back, followed by what
 * was queued. A named control adds up no state of its own beyond what was fed to it by name: its
 * bindings are evaluated on each read.
 */
#include "engine/input/Input.h"

#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/World.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Pads count from 1. Pad 0 is refused here, but anyPad() and axis() take it to mean whichever pad.
bool validPad(int pad) { return pad >= 1 && pad <= kMaxPads; }

bool validFinger(int finger) { return finger >= 1 && finger <= Input::kMaxFingers; }

// Finger 1 is the pointer and has no slot, so finger 2 is at index 0. Passing 1 would wrap to a
// huge index, so callers deal with finger 1 first.
std::size_t otherFinger(int finger) { return static_cast<std::size_t>(finger - 2); }

bool isFingerEvent(Input::EventKind k) {
    return k == Input::EventKind::FingerDown || k == Input::EventKind::FingerMove || k == Input::EventKind::FingerUp;
}

// NaN passes through std::clamp unchanged, which is why the feeding methods test for finite values
// before calling this.
float clampAxis(float v, float lo) { return std::clamp(v, lo, 1.0f); }

// The value of larger magnitude; the first on a tie.
float stronger(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }

} // namespace

Input::Input() {
    pending_.reserve(256);
    waiting_.reserve(256);
    // endFrame() swaps this buffer with waiting_, so both are given the same room.
    replay_.reserve(256);
    axes_.reserve(64);
    buttons_.reserve(64);
}

Input& Input::install(World& world) {
    // A second call returns the module already there and does not read the file again.
    if (Input* existing = world.module<Input>()) return *existing;
    auto input = std::make_unique<Input>();
    std::filesystem::path file = world.assets().root() / "input.json";
    std::error_code ec;
    // The error_code overload does not throw: a path that cannot be examined counts as having no
    // set-up file.
    if (std::filesystem::exists(file, ec)) {
        // Both this check and the loading come before addModule, so an exception from either
        // leaves the world without an Input module.
        if (std::string why = world.assets().leadsOutside("input.json"); !why.empty())
            throw LoadError(file.string(), "", "", "a readable file (" + why + ")");
        input->loadSetup(file);
    }
    return world.addModule(std::move(input));
}

// --- set-up --------------------------------------------------------------------------------

void Input::setSetup(const InputSetup& setup) {
    // Bindings are indexes into setup_, so they are all rebuilt below; an old one could point at
    // another entry or past the end.
    setup_ = setup;
    flagsTouched_ = true; // new bindings: the named buttons' held state may read differently
    // A name missing from the new set-up keeps its id and its fed state but loses its binding.
    for (auto& a : axes_) a.binding = -1;
    for (auto& b : buttons_) b.binding = -1;
    // Known names keep their ids, so an id obtained before a change of set-up still refers to the
    // same name. If a name occurs twice, the later entry wins.
    for (std::size_t i = 0; i < setup_.axes.size(); ++i) axes_[ensureAxis(setup_.axes[i].name)].binding = static_cast<int>(i);
    for (std::size_t i = 0; i < setup_.buttons.size(); ++i) buttons_[ensureButton(setup_.buttons[i].name)].binding = static_cast<int>(i);
}

void Input::loadSetup(const std::filesystem::path& file) { setSetup(InputSetup::load(file)); }

int Input::ensureAxis(std::string_view name) {
    if (auto it = axisIds_.find(name); it != axisIds_.end()) return it->second;
    // The id is the index of the entry about to be added. Entries are not removed, so ids stay
    // valid and are not reused.
    int id = static_cast<int>(axes_.size());
    axes_.push_back({});
    axisIds_.emplace(std::string(name), id);
    return id;
}

int Input::ensureButton(std::string_view name) {
    if (auto it = buttonIds_.find(name); it != buttonIds_.end()) return it->second;
    // Buttons are numbered apart from axes: button 0 and axis 0 have nothing to do with each
    // other.
    int id = static_cast<int>(buttons_.size());
    buttons_.push_back({});
    buttonIds_.emplace(std::string(name), id);
    return id;
}

// Returns false in either case, so that a button reader can hand the result straight back as "not
// pressed".
bool Input::warnUnknown(std::string_view kind, std::string_view name) const {
    auto& warned = kind == "axis" ? warnedAxes_ : warnedButtons_;
    if (warned.find(name) != warned.end()) return false; // once per name: reading it every frame stays quiet
    warned.emplace(name);
    log::warning(
        formatText("Input: no {0} named \"{1}\" in the input set-up; it reads as {2}", {kind, name, kind == "axis" ? "0" : "not pressed"}));
    return false;
}

std::string_view Input::axisName(int id) const {
    // The map is keyed by name, so finding an id means walking through it. The view returned
    // refers to the stored key.
    for (const auto& [name, value] : axisIds_)
        if (value == id) return name;
    return {};
}

std::string_view Input::buttonName(int id) const {
    for (const auto& [name, value] : buttonIds_)
        if (value == id) return name;
    return {};
}

// --- reading -------------------------------------------------------------------------------

const Input::Edge& Input::keyEdge(KeyCode key) const {
    // One shared blank edge stands in for codes outside the table, so callers can read the result
    // without checking the code.
    static const Edge none;
    int code = static_cast<int>(key);
    return code > 0 && code < kKeyCodeCount ? keys_[static_cast<std::size_t>(code)] : none;
}

bool Input::mouseButtonHeld(MouseButton b) const {
    // The left button and the pointer are one control: mouseButton() feeds left presses as pointer
    // events, so the state is read from there.
    if (b == MouseButton::Left) return pointer_.held;
    auto i = static_cast<std::size_t>(b);
    return i < mouse_.size() && mouse_[i].held;
}

bool Input::mouseButtonWentDown(MouseButton b) const {
    if (b == MouseButton::Left) return pointer_.down;
    auto i = static_cast<std::size_t>(b);
    return i < mouse_.size() && mouse_[i].down;
}

bool Input::touchWentDown() const {
    // The pointer counts as finger 1, so a left mouse press also reads as a touch.
    return pointer_.down || std::any_of(fingers_.begin(), fingers_.end(), [](const Edge& f) { return f.down; });
}

bool Input::fingerHeld(int finger) const {
    if (finger == 1) return pointer_.held;
    return validFinger(finger) && fingers_[otherFinger(finger)].held;
}

bool Input::fingerWentDown(int finger) const {
    if (finger == 1) return pointer_.down;
    return validFinger(finger) && fingers_[otherFinger(finger)].down;
}

Vec2 Input::fingerPosition(int finger) const {
    if (finger == 1) return pointerPosition_;
    // An unknown finger reads as (0, 0), which cannot be told from a finger at the origin.
    return validFinger(finger) ? fingerPositions_[otherFinger(finger)] : Vec2{0, 0};
}

float Input::padAxisValue(int pad, PadAxis axis) const {
    auto a = static_cast<std::size_t>(axis);
    // A negative axis wraps to a large index, so the size check catches it along with Count.
    if (!validPad(pad) || a >= padAxes_[0].size()) return 0;
    return padAxes_[static_cast<std::size_t>(pad - 1)][a];
}

bool Input::padButtonHeld(int pad, PadButton b) const {
    auto i = static_cast<std::size_t>(b);
    return validPad(pad) && i < padButtons_[0].size() && padButtons_[static_cast<std::size_t>(pad - 1)][i].held;
}

bool Input::padButtonWentDown(int pad, PadButton b) const {
    auto i = static_cast<std::size_t>(b);
    return validPad(pad) && i < padButtons_[0].size() && padButtons_[static_cast<std::size_t>(pad - 1)][i].down;
}

bool Input::padButtonWentUp(int pad, PadButton b) const {
    auto i = static_cast<std::size_t>(b);
    return validPad(pad) && i < padButtons_[0].size() && padButtons_[static_cast<std::size_t>(pad - 1)][i].up;
}

// Runs a test on one pad, or for pad 0 on each pad in turn until one passes. Other pad numbers out
// of range give false without running the test.
template <class F> bool Input::anyPad(int pad, F&& test) const {
    if (pad == 0) {
        for (int p = 1; p <= kMaxPads; ++p)
            if (test(p)) return true;
        return false;
    }
    return validPad(pad) && test(pad);
}

float Input::padAxisReading(int pad, PadAxis axis, float deadZone) const {
    float raw = padAxisValue(pad, axis);
    float mag = std::fabs(raw);
    if (mag <= deadZone) return 0;
    // Stretches what lies beyond the dead zone over 0..1, so the value does not jump at its edge:
    // with a dead zone of 0.2, a raw 0.6 gives 0.4 / 0.8 = 0.5. A dead zone of 1 has already
    // returned 0 above, before this division by zero.
    float v = (mag - deadZone) / (1 - deadZone);
    return raw < 0 ? -v : v;
}

int Input::axisId(std::string_view name) const {
    auto it = axisIds_.find(name);
    return it == axisIds_.end() ? -1 : it->second;
}

int Input::buttonId(std::string_view name) const {
    auto it = buttonIds_.find(name);
    return it == buttonIds_.end() ? -1 : it->second;
}

float Input::axis(std::string_view name) const {
    int id = axisId(name);
    // An unknown name warns and reads as 0; the comma operator discards the warning's own result.
    if (id < 0) return warnUnknown("axis", name), 0.0f;
    return axis(id);
}

float Input::axis(int id) const {
    if (id < 0 || id >= static_cast<int>(axes_.size())) return 0;
    const NamedAxis& named = axes_[static_cast<std::size_t>(id)];
    // The sources are not summed: the reading of largest magnitude wins, and on a tie the earlier
    // one stays. A fed -1 therefore holds against a positive key.
    float value = named.fed;
    if (named.binding >= 0) {
        const InputSetup::Axis& s = setup_.axes[static_cast<std::size_t>(named.binding)];
        auto anyKey = [&](const std::vector<KeyCode>& keys) {
            return std::any_of(keys.begin(), keys.end(), [&](KeyCode k) { return keyEdge(k).held; });
        };
        // Opposite keys held together cancel to 0, which leaves a fed value such as 0.4 in place.
        value = stronger(value, (anyKey(s.positiveKeys) ? 1.0f : 0.0f) - (anyKey(s.negativeKeys) ? 1.0f : 0.0f));
        // A negative pad number leaves pads out of this axis altogether.
        if (s.pad >= 0) {
            auto anyButton = [&](const std::vector<PadButton>& bs) {
                // With pad 0 the two directions are looked up separately, so a positive button on
                // one pad cancels a negative one on another.
                return anyPad(s.pad,
                              [&](int p) { return std::any_of(bs.begin(), bs.end(), [&](PadButton b) { return padButtonHeld(p, b); }); });
            };
            value = stronger(value, (anyButton(s.positivePadButtons) ? 1.0f : 0.0f) - (anyButton(s.negativePadButtons) ? 1.0f : 0.0f));
            if (s.padAxis) {
                // Pad 0 widens the range to all pads; the stick pushed furthest then decides.
                int first = s.pad == 0 ? 1 : s.pad, last = s.pad == 0 ? kMaxPads : s.pad;
                for (int p = first; p <= last; ++p) {
                    float v = padAxisReading(p, *s.padAxis, s.deadZone);
                    // The inversion applies to the stick or trigger only, not to the keys and pad
                    // buttons above.
                    value = stronger(value, s.invert ? -v : v);
                }
            }
        }
    }
    return clampAxis(value, -1.0f);
}

// One held source is enough: a value fed by name counts even for a button without a binding, and
// bound keys, mouse buttons and pad buttons follow.
bool Input::buttonSourceHeld(const NamedButton& b) const {
    if (b.fed.held) return true;
    if (b.binding < 0) return false;
    const InputSetup::Button& s = setup_.buttons[static_cast<std::size_t>(b.binding)];
    for (KeyCode k : s.keys)
        if (keyEdge(k).held) return true;
    for (MouseButton m : s.mouseButtons)
        if (mouseButtonHeld(m)) return true;
    for (PadButton pb : s.padButtons)
        if (anyPad(s.pad, [&](int p) { return padButtonHeld(p, pb); })) return true;
    return false;
}

// Reports a press of any single source, even while another is already held; buttonWentDown(int)
// filters those out.
bool Input::buttonSourceDown(const NamedButton& b) const {
    if (b.fed.down) return true;
    if (b.binding < 0) return false;
    const InputSetup::Button& s = setup_.buttons[static_cast<std::size_t>(b.binding)];
    for (KeyCode k : s.keys)
        if (keyEdge(k).down) return true;
    for (MouseButton m : s.mouseButtons)
        if (mouseButtonWentDown(m)) return true;
    for (PadButton pb : s.padButtons)
        if (anyPad(s.pad, [&](int p) { return padButtonWentDown(p, pb); })) return true;
    return false;
}

bool Input::buttonSourceUp(const NamedButton& b) const {
    if (b.fed.up) return true;
    if (b.binding < 0) return false;
    const InputSetup::Button& s = setup_.buttons[static_cast<std::size_t>(b.binding)];
    for (KeyCode k : s.keys)
        if (keyEdge(k).up) return true;
    for (MouseButton m : s.mouseButtons) {
        // Left goes to the pointer's edge, as in mouseButtonHeld().
        if (m == MouseButton::Left ? pointer_.up : mouse_[static_cast<std::size_t>(m)].up) return true;
    }
    for (PadButton pb : s.padButtons)
        if (anyPad(s.pad, [&](int p) { return padButtonWentUp(p, pb); })) return true;
    return false;
}

bool Input::buttonWentDown(int id) const {
    if (id < 0 || id >= static_cast<int>(buttons_.size())) return false;
    const NamedButton& b = buttons_[static_cast<std::size_t>(id)];
    // A second source pressed while the first was already held at the end of the last frame is no
    // new press: with a button on two keys, holding one and then hitting the other gives a single
    // press.
    return !b.heldAtEnd && buttonSourceDown(b);
}

bool Input::buttonHeld(int id) const {
    if (id < 0 || id >= static_cast<int>(buttons_.size())) return false;
    return buttonSourceHeld(buttons_[static_cast<std::size_t>(id)]);
}

bool Input::buttonWentUp(int id) const {
    if (id < 0 || id >= static_cast<int>(buttons_.size())) return false;
    const NamedButton& b = buttons_[static_cast<std::size_t>(id)];
    // The button goes up only when its last source is let go; releasing one of two held keys does
    // not count.
    return buttonSourceUp(b) && !buttonSourceHeld(b);
}

bool Input::buttonWentDown(std::string_view name) const {
    // Looks the name up on each call. Code that reads the same button every frame can keep the id
    // from buttonId() and use the overload that takes it.
    int id = buttonId(name);
    return id < 0 ? warnUnknown("button", name) : buttonWentDown(id);
}

bool Input::buttonHeld(std::string_view name) const {
    int id = buttonId(name);
    return id < 0 ? warnUnknown("button", name) : buttonHeld(id);
}

bool Input::buttonWentUp(std::string_view name) const {
    int id = buttonId(name);
    return id < 0 ? warnUnknown("button", name) : buttonWentUp(id);
}

// --- feeding -------------------------------------------------------------------------------

void Input::feed(const Event& e) {
    // The listener hears an event when it is fed, before it takes effect. Replays go straight to
    // apply(), so it does not hear the same event twice.
    if (listener_) listener_(e);
    // Queuing during a frame keeps every reader in that frame on the same state; endFrame()
    // applies the queue.
    if (inFrame_)
        pending_.push_back(e);
    else
        apply(e);
}

void Input::pointerDown(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        log::warning("Input: pointer down at a position that is not a number; ignored");
        return;
    }
    feed({EventKind::PointerDown, 0, 0, x, y, true});
}

void Input::pointerMove(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        log::warning("Input: pointer move to a position that is not a number; ignored");
        return;
    }
    feed({EventKind::PointerMove, 0, 0, x, y, false});
}

void Input::pointerUp() { feed({EventKind::PointerUp}); }

namespace {
// A finger's down or move with a known finger and a usable position; otherwise one warning.
bool positionedFingerOk(int finger, float x, float y, const char* what) {
    if (validFinger(finger) && std::isfinite(x) && std::isfinite(y)) return true;
    log::warning(formatText("Input: finger {0} {1} ignored (fingers are 1 to {2}, positions numbers)",
                            {std::to_string(finger), what, std::to_string(Input::kMaxFingers)}));
    return false;
}
} // namespace

void Input::fingerDown(int finger, float x, float y) {
    // Finger 1 takes the pointer's path, with its checks and warnings, so touch and mouse share
    // one state.
    if (finger == 1) return pointerDown(x, y);
    if (positionedFingerOk(finger, x, y, "down")) feed({EventKind::FingerDown, finger, 0, x, y, true});
}

void Input::fingerMove(int finger, float x, float y) {
    if (finger == 1) return pointerMove(x, y);
    if (positionedFingerOk(finger, x, y, "move")) feed({EventKind::FingerMove, finger, 0, x, y, false});
}

void Input::fingerUp(int finger) {
    if (finger == 1) return pointerUp();
    if (!validFinger(finger)) {
        log::warning(
            formatText("Input: finger {0} up ignored (fingers are 1 to {1})", {std::to_string(finger), std::to_string(kMaxFingers)}));
        return;
    }
    feed({EventKind::FingerUp, finger});
}

void Input::key(std::string_view name, bool down) {
    auto code = keyFromName(name);
    if (!code) {
        log::warning(formatText("Input: no key named \"{0}\"; ignored", {name}));
        return;
    }
    key(*code, down);
}

void Input::key(KeyCode k, bool down) {
    int code = static_cast<int>(k);
    // edgeOf() and apply() index the key table with this code unchecked, so a bad one must be
    // stopped here.
    if (code <= 0 || code >= kKeyCodeCount) {
        log::warning(formatText("Input: key code {0} is out of range; ignored", {std::to_string(code)}));
        return;
    }
    feed({EventKind::Key, code, 0, 0, 0, down});
}

void Input::mouseButton(MouseButton b, bool down) {
    auto i = static_cast<int>(b);
    if (i < 0 || i >= static_cast<int>(MouseButton::Count)) return;
    if (b == MouseButton::Left) {
        // A button press brings no position, so the pointer's present one is passed along and
        // becomes the press position.
        if (down)
            feed({EventKind::PointerDown, 0, 0, pointerPosition_.x, pointerPosition_.y, true});
        else
            pointerUp();
        return;
    }
    feed({EventKind::Mouse, i, 0, 0, 0, down});
}

void Input::axis(std::string_view name, float value) {
    if (!std::isfinite(value)) {
        log::warning(formatText("Input: axis \"{0}\" fed a value that is not a number; ignored", {name}));
        return;
    }
    // Feeding a new name registers it at once, even during a frame when the value itself has to
    // wait. From then on reading it gives no warning. A value of 1.7 is stored as 1.
    feed({EventKind::Axis, ensureAxis(name), 0, clampAxis(value, -1.0f), 0, false});
}

void Input::button(std::string_view name, bool down) { feed({EventKind::Button, ensureButton(name), 0, 0, 0, down}); }

void Input::padAxis(int pad, PadAxis a, float value) {
    auto i = static_cast<int>(a);
    if (!validPad(pad) || i < 0 || i >= static_cast<int>(PadAxis::Count) || !std::isfinite(value)) {
        log::warning(formatText("Input: pad {0} axis {1} value ignored (pads are 1 to 8, values numbers)",
                                {std::to_string(pad), std::to_string(i)}));
        return;
    }
    // Triggers have no negative side: -0.4 becomes 0 for a trigger but stays -0.4 for a stick.
    bool trigger = a == PadAxis::LeftTrigger || a == PadAxis::RightTrigger;
    feed({EventKind::PadAxis, pad, i, clampAxis(value, trigger ? 0.0f : -1.0f), 0, false});
}

void Input::padButton(int pad, PadButton b, bool down) {
    auto i = static_cast<int>(b);
    if (!validPad(pad) || i < 0 || i >= static_cast<int>(PadButton::Count)) {
        log::warning(formatText("Input: pad {0} button {1} ignored (pads are 1 to 8)", {std::to_string(pad), std::to_string(i)}));
        return;
    }
    feed({EventKind::PadButton, pad, i, 0, 0, down});
}

// Sent as an event like the others, so it keeps its place among presses fed before and after it.
void Input::releaseAll() { feed({EventKind::ReleaseAll}); }

void Input::releasePad(int pad) {
    if (validPad(pad)) feed({EventKind::ReleasePad, pad});
}

// Finds the one edge an event acts on. The meaning of e.a follows the kind: finger, key code,
// mouse button, pad or named id; e.b is the button on a pad. The indexes are not checked here, so
// events must come with values the feeding methods accept.
Input::Edge* Input::edgeOf(const Event& e) {
    switch (e.kind) {
    case EventKind::PointerDown:
    case EventKind::PointerMove:
    case EventKind::PointerUp: return &pointer_;
    case EventKind::FingerDown:
    case EventKind::FingerMove:
    case EventKind::FingerUp: return &fingers_[otherFinger(e.a)];
    case EventKind::Key: return &keys_[static_cast<std::size_t>(e.a)];
    case EventKind::Mouse: return &mouse_[static_cast<std::size_t>(e.a)];
    case EventKind::PadButton: return &padButtons_[static_cast<std::size_t>(e.a - 1)][static_cast<std::size_t>(e.b)];
    // This points into a vector that grows when a name is added, so the pointer must not be kept
    // beyond the current event.
    case EventKind::Button: return &buttons_[static_cast<std::size_t>(e.a)].fed;
    // Axis values have no press or release, and the release events touch many controls, so none of
    // these has a single edge.
    case EventKind::PadAxis:
    case EventKind::Axis:
    case EventKind::ReleaseAll:
    case EventKind::ReleasePad: return nullptr;
    }
    return nullptr;
}

bool Input::padHasUnseenPress(int pad) const {
    const auto& controls = padButtons_[static_cast<std::size_t>(pad - 1)];
    // A control whose release is already held back counts too, otherwise a release of the whole
    // pad could overtake it.
    return std::any_of(controls.begin(), controls.end(), [](const Edge& b) { return b.unseenPress() || b.waiting; });
}

bool Input::anyUnseenPress() const {
    auto unseen = [](const Edge& e) { return e.unseenPress() || e.waiting; };
    if (unseen(pointer_) || std::any_of(fingers_.begin(), fingers_.end(), unseen) || std::any_of(keys_.begin(), keys_.end(), unseen) ||
        std::any_of(mouse_.begin(), mouse_.end(), unseen))
        return true;
    for (int p = 1; p <= kMaxPads; ++p)
        if (padHasUnseenPress(p)) return true;
    return std::any_of(buttons_.begin(), buttons_.end(), [&](const NamedButton& b) { return unseen(b.fed); });
}

void Input::releasePadNow(int pad) {
    for (auto& b : padButtons_[static_cast<std::size_t>(pad - 1)]) b.release();
    // Axes keep no edges, so they return to 0 at once while the buttons go through release().
    padAxes_[static_cast<std::size_t>(pad - 1)].fill(0);
}

void Input::apply(const Event& e) {
    // Only moves of the pointer and the fingers leave every control's flags as they are.
    if (e.kind != EventKind::PointerMove && e.kind != EventKind::FingerMove) flagsTouched_ = true;
    // A press released before any frame saw it must still read as a press for one frame: its
    // release, and what follows it for the same control, wait for the next frame.
    if (allWaiting_) {
        // A release of several controls is being held back, so everything after it waits as well.
        // If a key press went ahead, the replayed release would cancel it.
        waiting_.push_back(e);
        return;
    }
    if (Edge* edge = edgeOf(e)) {
        if (edge->waiting) {
            // Later events of the same control queue behind its release. For a key tapped twice
            // between frames, the first frame shows the first press; the replay then applies that
            // release and the second press, and the second release waits in turn.
            waiting_.push_back(e);
            return;
        }
        const bool positioned = e.kind == EventKind::PointerDown || e.kind == EventKind::PointerMove || e.kind == EventKind::FingerDown ||
                                e.kind == EventKind::FingerMove;
        // Moves are fed with down set to false, so they have to be excluded explicitly or they
        // would pass for releases.
        const bool release = e.kind == EventKind::PointerUp || e.kind == EventKind::FingerUp || (!positioned && !e.down);
        if (release && edge->unseenPress()) {
            edge->waiting = true;
            if (edge == &pointer_) {
                // The frame reads the tap where it went down; moves since then come with the release.
                waiting_.push_back({EventKind::PointerMove, 0, 0, pointerPosition_.x, pointerPosition_.y, false});
                // With a press at (10, 10), a move to (50, 10) and a release, the frame reads (10,
                // 10); the queued move restores (50, 10) just ahead of the release.
                pointerPosition_ = pressPosition_;
            } else if (isFingerEvent(e.kind)) {
                Vec2& at = fingerPositions_[otherFinger(e.a)];
                // The latest position must be queued before the next line overwrites it, since
                // `at` refers to the stored value itself.
                waiting_.push_back({EventKind::FingerMove, e.a, 0, at.x, at.y, false});
                at = fingerPressPositions_[otherFinger(e.a)];
            }
            // The release goes in after the move, so the frame that shows it also reads the last
            // position.
            waiting_.push_back(e);
            return;
        }
    }
    // A release of everything looks at all controls, a pad's release only at that pad. Either one
    // then holds back all later events, whatever control they belong to.
    if ((e.kind == EventKind::ReleaseAll && anyUnseenPress()) || (e.kind == EventKind::ReleasePad && padHasUnseenPress(e.a))) {
        allWaiting_ = true;
        waiting_.push_back(e);
        return;
    }

    switch (e.kind) {
    case EventKind::PointerDown:
        // The press position is kept apart from the current one, because moves change only the
        // latter and a quick tap must be shown where it began.
        pointerPosition_ = pressPosition_ = {e.x, e.y};
        pointer_.press();
        break;
    case EventKind::PointerMove: pointerPosition_ = {e.x, e.y}; break;
    case EventKind::PointerUp: pointer_.release(); break;
    case EventKind::FingerDown:
        fingerPositions_[otherFinger(e.a)] = fingerPressPositions_[otherFinger(e.a)] = {e.x, e.y};
        fingers_[otherFinger(e.a)].press();
        break;
    case EventKind::FingerMove: fingerPositions_[otherFinger(e.a)] = {e.x, e.y}; break;
    case EventKind::FingerUp: fingers_[otherFinger(e.a)].release(); break;
    case EventKind::Key: {
        Edge& k = keys_[static_cast<std::size_t>(e.a)];
        e.down ? k.press() : k.release();
        break;
    }
    case EventKind::Mouse: {
        Edge& m = mouse_[static_cast<std::size_t>(e.a)];
        e.down ? m.press() : m.release();
        break;
    }
    // Only the latest value is kept: of several fed between two frames, the frame sees the last.
    case EventKind::PadAxis: padAxes_[static_cast<std::size_t>(e.a - 1)][static_cast<std::size_t>(e.b)] = e.x; break;
    case EventKind::PadButton: {
        Edge& b = padButtons_[static_cast<std::size_t>(e.a - 1)][static_cast<std::size_t>(e.b)];
        e.down ? b.press() : b.release();
        break;
    }
    case EventKind::Axis: axes_[static_cast<std::size_t>(e.a)].fed = e.x; break;
    case EventKind::Button: {
        Edge& b = buttons_[static_cast<std::size_t>(e.a)].fed;
        e.down ? b.press() : b.release();
        break;
    }
    case EventKind::ReleaseAll:
        // The pointer's position is left alone. Bound axes and buttons need no reset of their own,
        // since they are worked out from the controls released here.
        pointer_.release();
        for (auto& f : fingers_) f.release();
        for (auto& k : keys_) k.release();
        for (auto& m : mouse_) m.release();
        for (int p = 1; p <= kMaxPads; ++p) releasePadNow(p);
        for (auto& a : axes_) a.fed = 0;
        for (auto& b : buttons_) b.fed.release();
        break;
    case EventKind::ReleasePad: releasePadNow(e.a); break;
    }
}

// --- frame ---------------------------------------------------------------------------------

void Input::beginFrame(World&) { inFrame_ = true; }

void Input::lateFrame(World& world) {
    // Looked up once for the life of the program. A name the key table lacks becomes
    // KeyCode::None, which the test below skips.
    static const KeyCode escape = keyFromName("Escape").value_or(KeyCode::None);
    static const KeyCode back = keyFromName("AC Back").value_or(KeyCode::None);
    const bool pressed = (escape != KeyCode::None && keyWentDown(escape)) || (back != KeyCode::None && keyWentDown(back));
    // The world is offered the back action first; quitting is requested only when dispatchBack()
    // returns false. This must run before endFrame(), which clears the down flags read here.
    if (pressed && !world.dispatchBack()) world.requestQuit();
}

void Input::endFrame(World&) {
    // Every flag is set by apply (and bindings by setSetup): when neither ran since the last
    // clear, the held states are those of the last frame and there is nothing to clear.
    if (flagsTouched_) {
        // Has to be taken before the replay below, so that it records what this frame saw and not
        // what belongs to the next.
        for (auto& b : buttons_) b.heldAtEnd = buttonSourceHeld(b);
        // The held state is left alone, so a key kept down still reads as held. Clearing the
        // waiting mark lets the held-back release through in the replay.
        auto clear = [](Edge& e) { e.down = e.up = e.waiting = false; };
        clear(pointer_);
        for (auto& f : fingers_) clear(f);
        for (auto& k : keys_) clear(k);
        for (auto& m : mouse_) clear(m);
        for (auto& pad : padButtons_)
            for (auto& b : pad) clear(b);
        for (auto& b : buttons_) clear(b.fed);
        // Reset before the replay, because apply() sets it again for events that change flags in
        // the coming frame.
        flagsTouched_ = false;
    }
    // If this stayed set, apply() would put each replayed event straight back into the waiting
    // list.
    allWaiting_ = false;
    inFrame_ = false;
    // What waited behind a quick press, then what was fed during this frame, in the order fed:
    // both show from the next frame on (and may wait again behind another quick press).
    replay_.swap(waiting_);
    // The swap leaves waiting_ empty, so apply() can add to it while this loop walks replay_;
    // looping over waiting_ itself would break as it grew.
    for (const Event& e : replay_) apply(e);
    replay_.clear();
    // These were fed after the ones that waited, so they come second. One for a control that is
    // waiting again moves to waiting_ and keeps its order.
    for (const Event& e : pending_) apply(e);
    pending_.clear();
}

} // namespace engine
