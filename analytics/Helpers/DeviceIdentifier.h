#pragma once
// The device's unique identifier as the analytics package sends it: a random identifier made
// on the first launch and kept in the stored settings, so every later launch sends the same
// one. It is not derived from any hardware serial.

#include <string>

namespace engine {
class SettingsStore;
}

namespace Tessavo::Helpers {

class DeviceIdentifier {
public:
    /// Key of the identifier in the stored settings.
    static constexpr const char* SettingsKey = "Tessavo.deviceUniqueIdentifier";

    DeviceIdentifier() = delete;

    /// The identifier kept in `store`, made and stored first when it holds none (or an empty one).
    /// When the store cannot write, the new identifier still serves for this run.
    static std::string Get(engine::SettingsStore& store);
    /// The same for the running world's stored settings; without a world, one identifier per process.
    static std::string Get();
    /// 32 lower-case hexadecimal digits from the operating system's random source.
    static std::string Generate();
};

} // namespace Tessavo::Helpers
