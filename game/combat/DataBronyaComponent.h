#pragma once
// One armour piece of an enemy: its fragments are the physics bodies under ParrentBone; when
// the piece is created its health is set to their count.

#include "engine/Component.h"
#include "game/combat/HealthBronyaComponent.h"

namespace ironroad {

class DataBronyaComponent : public engine::Component {
    IRONROAD_CLASS(DataBronyaComponent, engine::Component)
public:
    static void bind(engine::ClassBuilder<DataBronyaComponent>& c);

    engine::Ref<HealthBronyaComponent> healthBronya;
    /// Root under which the fragments hang.
    engine::Ref<engine::SceneObject> ParrentBone;
    /// Where the break effect is shown.
    engine::Ref<engine::SceneObject> spawnEffectPoint;

    /// The physics bodies on ParrentBone and its active descendants, in hierarchy order.
    template <class Out> void collectFragments(Out& out) const;

protected:
    void onCreated() override;
};

} // namespace ironroad

#include "engine/physics/RigidBody.h"

template <class Out> void ironroad::DataBronyaComponent::collectFragments(Out& out) const {
    if (engine::SceneObject* bone = ParrentBone.get()) bone->findAllInChildren<engine::RigidBody>(out);
}
