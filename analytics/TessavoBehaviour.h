#pragma once
// The scene component that starts the analytics package and reports the application's
// lifecycle to it. Author one into the first scene. The first copy created keeps its object
// across scene loads and initialises the hub with the "Settings" resource; a copy created later
// (the scene loaded again) removes its own object at once and reports nothing.
//
// Focus loss counts as a pause and focus gain as a resume; pause and focus notifications are
// handled independently.

#include "engine/Component.h"
#include "engine/Ref.h"

namespace Tessavo {

class TessavoBehaviour final : public engine::Component {
    IRONROAD_CLASS(TessavoBehaviour, engine::Component)
public:
    static void bind(engine::ClassBuilder<TessavoBehaviour>&) {}

    /// The live instance, or null.
    static TessavoBehaviour* instance();

protected:
    void onCreated() override;
    void onFocusChanged(bool hasFocus) override;
    void onPauseChanged(bool paused) override;

private:
    static engine::Ref<TessavoBehaviour> _instance;
    bool duplicate_ = false; // a later copy, going away with its object
};

} // namespace Tessavo
