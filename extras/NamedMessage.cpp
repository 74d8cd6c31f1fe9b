/*
 * Looks a method up by name in the registered class of every live component on an object and
 * invokes it, logging whatever std::exception a receiver throws so that the later ones still get
 * the message.
 */
#include "extras/NamedMessage.h"

#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"

#include <exception>
#include <memory>

namespace ironroad {

int NamedMessage::send(engine::SceneObject& object, std::string_view method) {
    int received = 0;
    // By index: a receiver may add components to the object while it runs.
    for (std::size_t i = 0; i < object.components().size(); ++i) {
        // The shared_ptr copy keeps the component alive through its own call, even if the receiver
        // changes the component list.
        std::shared_ptr<engine::Component> c = object.components()[i];
        if (!c || c->destroyed()) continue;
        const engine::MethodInfo* m = c->classInfo().findMethod(method);
        if (!m || m->arity != 0) continue;
        // Counted before the call, so a receiver that throws does not also cause the no-receiver
        // error.
        ++received;
        try {
            m->invoke(*c, {});
        } catch (const std::exception& e) {
            engine::log::error(engine::formatText("Message '{0}' to '{1}': {2}.{0} failed: {3}",
                                                  {method, object.path(), c->classInfo().name(), e.what()}));
        }
    }
    if (received == 0) engine::log::error(engine::formatText("Message '{0}' sent to '{1}' has no receiver", {method, object.path()}));
    return received;
}

} // namespace ironroad
