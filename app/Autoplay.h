#pragma once
// The --autoplay bot. The game layer installs it (it knows the enemies, the dodge prompt and
// the restart button): it registers an installer here, and the executable calls every
// installer once the world and its modules exist, before the first scene loads.

#include <functional>
#include <vector>

namespace engine {
class World;
}

namespace ironroad {

struct Options;

using BotInstaller = std::function<void(engine::World& world, const Options& options)>;

void addBotInstaller(BotInstaller installer);
const std::vector<BotInstaller>& botInstallers();

} // namespace ironroad
