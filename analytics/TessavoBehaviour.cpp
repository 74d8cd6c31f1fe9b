/*
 * Lets the first component created hold the single live slot, keeps its root across scene loads
 * and hands the loaded settings to the hub. A later copy marks itself as a duplicate before asking
 * the world to destroy its object, so both notification handlers stay silent for it. Focus changes
 * are passed on through the pause handler, so both kinds end in the same hub calls.
 */
#include "analytics/TessavoBehaviour.h"

#include "analytics/Settings.h"
#include "analytics/TessavoAnalytics.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/World.h"

namespace Tessavo {

engine::Ref<TessavoBehaviour> TessavoBehaviour::_instance;

namespace {
const char* flagText(bool flag) { return flag ? "True" : "False"; }
} // namespace

TessavoBehaviour* TessavoBehaviour::instance() {
    TessavoBehaviour* live = _instance.get();
    // A component already marked destroyed counts as absent, so a new copy can take the slot while
    // the old one is going away.
    return live && !live->destroyed() ? live : nullptr;
}

void TessavoBehaviour::onCreated() {
    if (TessavoBehaviour* live = instance(); live && live != this) {
        duplicate_ = true;
        world().destroy(object());
        return;
    }
    _instance = ref<TessavoBehaviour>();

    engine::SceneObject& root = transform().root().object();
    if (&root != &object())
        engine::log::warning("TessavoBehaviour: '" + object().path() + "' is not a root object; its root '" + root.name() +
                             "' is kept across scene loads");
    world().keepAcrossLoads(root);

    std::shared_ptr<Settings> settings = Settings::Get(world().assets());
    if (!settings) return; // Get logged why; the game plays on without analytics
    TessavoAnalytics::Init(settings);
}

void TessavoBehaviour::onFocusChanged(bool hasFocus) {
    if (duplicate_) return;
    engine::log::info(std::string("TessavoBehaviour focus changed: ") + flagText(hasFocus));
    onPauseChanged(!hasFocus);
}

void TessavoBehaviour::onPauseChanged(bool paused) {
    if (duplicate_) return;
    engine::log::info(std::string("TessavoBehaviour pause changed: ") + flagText(paused));
    if (paused)
        TessavoAnalytics::ApplicationPaused();
    else
        TessavoAnalytics::ApplicationResumed();
}

} // namespace Tessavo
