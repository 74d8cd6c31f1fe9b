#pragma once
// A message by name to the behaviours of one scene object: every component there whose class
// registered a method of that name taking no arguments is called, in component order. A
// message nobody receives is an error in the log (the sender asked for a receiver).

#include <string_view>

namespace engine {
class SceneObject;
}

namespace ironroad {

class NamedMessage {
public:
    /// Returns how many components received it. A receiver that throws is logged and the
    /// message goes on to the next one.
    static int send(engine::SceneObject& object, std::string_view method);
};

} // namespace ironroad
