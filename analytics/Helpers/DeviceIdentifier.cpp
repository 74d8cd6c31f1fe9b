/*
 * Produces the identifier that analytics requests carry. With a world running, the stored value
 * wins and a new one is generated and saved only when there is none; without a world, a value made
 * once per process is used.
 */
#include "analytics/Helpers/DeviceIdentifier.h"

#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "engine/World.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <random>

namespace Tessavo::Helpers {

std::string DeviceIdentifier::Generate() {
    std::uint32_t words[4] = {};
    try {
        std::random_device device;
        for (auto& w : words) w = device();
    } catch (const std::exception& e) {
        // No system entropy: fall back to the clock mixed through a seeded engine; still unique
        // enough to tell devices apart, and the value is stored so it never changes afterwards.
        engine::log::warning(engine::formatText("Tessavo: no random source for the device identifier ({0}); using the clock", {e.what()}));
        // seed_seq keeps the low 32 bits of each number, which are the fast-changing part of a
        // clock count.
        std::seed_seq seq{static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()),
                          static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
        std::mt19937 gen(seq);
        // Refills all four words, including those drawn before the exception.
        for (auto& w : words) w = gen();
    }
    static const char* digits = "0123456789abcdef";
    std::string id;
    id.reserve(32);
    // Shifts from 28 down to 0 put the highest digit first and keep leading zeros: the word 0x2A
    // becomes "0000002a", and four words always give 32 digits.
    for (std::uint32_t w : words)
        for (int shift = 28; shift >= 0; shift -= 4) id.push_back(digits[(w >> shift) & 0xF]);
    return id;
}

std::string DeviceIdentifier::Get(engine::SettingsStore& store) {
    if (auto stored = store.get(SettingsKey); stored && !stored->empty()) return *stored;
    std::string id = Generate();
    if (!store.set(SettingsKey, id))
        engine::log::warning("Tessavo: the device identifier could not be stored; a new one will be made next launch");
    return id;
}

std::string DeviceIdentifier::Get() {
    if (engine::World* world = engine::World::currentOrNull()) return Get(world->settings());
    // Initialised on the first call without a world and never stored, so it differs from the
    // identifier in the settings.
    static const std::string processId = Generate();
    return processId;
}

} // namespace Tessavo::Helpers
