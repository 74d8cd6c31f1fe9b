#pragma once
// A row of star pictures and the Challenge badge, on the start screen beside the level number
// and on the victory panel: the stars earned take litColor, the others unlitColor, and the badge
// object is switched on only when the badge is held.

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/ui/Image.h"

#include <vector>

namespace ironroad {

class StarsUI : public engine::Component {
    IRONROAD_CLASS(StarsUI, engine::Component)
public:
    static void bind(engine::ClassBuilder<StarsUI>& c);

    void Show(int earned, bool hasBadge);

    std::vector<engine::Ref<engine::Image>> stars;
    engine::Ref<engine::SceneObject> badge;
    engine::Color litColor{1, 0.78f, 0.2f, 1};
    engine::Color unlitColor{1, 1, 1, 0.28f};
};

} // namespace ironroad
