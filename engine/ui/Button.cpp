/*
 * Turns a completed press into a call of a method named in authored data, and draws the button as
 * a tinted rectangle. A click plays the sound, looks the method up on the target's class, invokes
 * it and then tells the listeners. The first run does the same lookup purely for its log messages.
 * Nothing from that lookup is kept, so a changed target, method or argument counts from the next
 * click.
 */
#include "engine/ui/Button.h"

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/audio/Audio.h"

#include <exception>

namespace engine {

void Button::bind(ClassBuilder<Button>& c) {
    c.field("target", &Button::target);
    c.field("method", &Button::method);
    c.field("argument", &Button::argument);
    c.field("interactable", &Button::interactable);
    c.field("color", &Button::color);
    c.field("picture", &Button::picture);
    c.field("pressedTint", &Button::pressedTint);
    c.field("disabledTint", &Button::disabledTint);
    c.field("sound", &Button::sound);
}

void Button::onFirstRun() {
    // Report a mistyped target or method when the screen starts, not at the player's first tap.
    if (!method.empty()) resolveMethod(true);
}

const MethodInfo* Button::resolveMethod(bool report) const {
    Component* t = target.get();
    if (!t) {
        if (report) log::error(formatText("Button '{0}': method '{1}' has no target component", {object().path(), method}));
        return nullptr;
    }
    const MethodInfo* m = t->classInfo().findMethod(method);
    if (!m) {
        if (report)
            log::error(formatText("Button '{0}': class '{1}' has no method '{2}'", {object().path(), t->classInfo().name(), method}));
        return nullptr;
    }
    // A monostate argument counts as 0 and any other value as 1, even false or an empty string. A
    // button giving 3 to a method of arity 0 is therefore refused, as 1 is not 0.
    std::size_t given = std::holds_alternative<std::monostate>(argument) ? 0 : 1;
    if (static_cast<std::size_t>(m->arity) != given) {
        if (report)
            log::error(formatText("Button '{0}': method '{1}.{2}' takes {3} argument(s), the button gives {4}",
                                  {object().path(), t->classInfo().name(), method, std::to_string(m->arity), std::to_string(given)}));
        return nullptr;
    }
    return m;
}

void Button::click() {
    // Hold ourselves: the called method may destroy this button's object or load a scene.
    auto self = shared_from_this();
    playSound(world(), sound);
    if (!method.empty()) {
        if (const MethodInfo* m = resolveMethod(true)) {
            Component* t = target.get();
            // Named before the call: a scene load inside it takes our object away.
            std::string where = object().path() + "': " + t->classInfo().name() + "." + method;
            try {
                if (std::holds_alternative<std::monostate>(argument)) {
                    m->invoke(*t, {});
                } else {
                    MethodArg args[1] = {argument};
                    m->invoke(*t, args);
                }
            } catch (const std::exception& e) {
                // `where` already carries the quote that closes the path, so the line reads:
                // Button 'Canvas/Play': Menu.Start failed: reason.
                log::error(formatText("Button '{0} failed: {1}", {where, e.what()}));
            }
        }
    }
    // Reached also when the method is unset, unresolved or threw a std::exception; `self` keeps
    // this signal alive if the call dropped the button.
    clicked_.dispatch();
}

namespace {
Color tinted(const Color& c, const Color& t) { return {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a}; }
} // namespace

void Button::paint(UiPainter& painter) const {
    // Being unusable wins over being pressed. Tints multiply per channel before clamping: white
    // with the default disabledTint gives 0.78 grey at alpha 0.5.
    Color c = displayColor(!usable() ? tinted(color, disabledTint) : pressed_ ? tinted(color, pressedTint) : color);
    if (c.a <= 0) return;
    painter.fillRect(screenRect(), c, picture.get());
}

} // namespace engine
