/*
 * Keeps one process-wide list of bot installers, created on first use, which the executable reads
 * back in registration order.
 */
#include "app/Autoplay.h"

namespace ironroad {
namespace {
std::vector<BotInstaller>& list() {
    static std::vector<BotInstaller> installers;
    return installers;
}
} // namespace

void addBotInstaller(BotInstaller installer) { list().push_back(std::move(installer)); }
const std::vector<BotInstaller>& botInstallers() { return list(); }

} // namespace ironroad
