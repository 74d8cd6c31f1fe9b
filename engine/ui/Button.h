#pragma once
// A UI button. A click is a press and a release on the same button: the pointer goes down
// over it and is released over it (sliding off before the release cancels, as touch screens
// expect). Only an interactable, enabled button on an object active in the hierarchy can be
// pressed; an inactive parent makes it unclickable.
//
// A click first calls the authored method through the class registry, then the C++ listeners:
//   {"class": "Button", "target": {"ref": "Canvas/Result", "component": "FinishjUI"},
//    "method": "RestartGame", "argument": 3}
// The button draws itself as a rectangle (its colour, or its picture tinted by the colour),
// darkened by pressedTint while held; children (a Text label) lie inside its rectangle.

#include "engine/Color.h"
#include "engine/SignalHub.h"
#include "engine/audio/Sound.h"
#include "engine/render/Texture.h"
#include "engine/ui/MethodArgCodec.h"
#include "engine/ui/Widget.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {

class Button : public Widget {
    IRONROAD_CLASS(Button, Widget)
public:
    static void bind(ClassBuilder<Button>& c);

    Ref<Component> target; ///< the component whose method a click calls
    std::string method;    ///< a method registered on the target's class (empty: none)
    MethodArg argument;    ///< passed when set; no argument when empty
    bool interactable = true;
    Color color{1, 1, 1, 1};
    std::shared_ptr<Texture> picture;
    Color pressedTint{0.78f, 0.78f, 0.78f, 1};
    Color disabledTint{0.78f, 0.78f, 0.78f, 0.5f};
    Sound sound; ///< played at each click, before the method (empty: silent)

    /// Called after the authored method, in the order added (see Signal).
    ListenerId addListener(std::function<void()> fn, int order = 0) { return clicked_.add(std::move(fn), order); }
    void removeListener(ListenerId id) { clicked_.remove(id); }

    /// Runs the click now (its sound, the authored method, then the listeners) whatever the
    /// button's state; a failing method is logged with the button's path and does not stop the listeners.
    void click();

    /// Held down by the pointer, which is still over it.
    bool pressed() const { return pressed_; }
    /// The pointer can press it: interactable, enabled, and its object active.
    bool usable() const { return interactable && activeAndEnabled(); }

    void paint(UiPainter& painter) const override;

protected:
    void onFirstRun() override;

private:
    friend class UiModule;
    /// Checks the authored call; returns the method or null, logging why not when `report`.
    const MethodInfo* resolveMethod(bool report) const;

    Signal<> clicked_;
    bool pressed_ = false;
};

} // namespace engine
