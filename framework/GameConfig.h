#pragma once
// The authored configuration asset handed to every system's `config` field. It has no fields;
// stored as resources/<name>.json = {"class": "GameConfig"}.

#include "engine/Assets.h"

namespace Vantrel {

class GameConfig : public engine::Resource {
    IRONROAD_CLASS(GameConfig, engine::Resource)
};

} // namespace Vantrel
