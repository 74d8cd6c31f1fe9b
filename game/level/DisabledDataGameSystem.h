#pragma once
// At the end of a level: drops every signal listener, stops the player's firing pose and the
// main enemy's shooting, and puts every listed enemy into its end pose.

#include "framework/GameSystem.h"
#include "framework/IIniting.h"

namespace ironroad {

class DisabledDataGameSystem : public Vantrel::GameSystem, public Vantrel::IIniting {
    IRONROAD_CLASS(DisabledDataGameSystem, Vantrel::GameSystem)
public:
    void OnInit() override;
    void UpdateAnimation();
};

} // namespace ironroad
