/*
 * Reduces the running game and an assets folder to 64-bit fingerprints, so a replay can tell
 * whether it still matches its recording. The game's state is hashed in four separate parts, with
 * one more digest for each top-level object, and a comparison walks these in a fixed order to name
 * the first thing that differs. Digests are kept in recording files, so changing which values are
 * hashed, or their order or width, makes existing recordings mismatch.
 */
#include "app/StateHash.h"

#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "framework/PlayerData.h"
#include "framework/PlayerDataInstaller.h"
#include "game/combat/HealthBronyaComponent.h"
#include "game/combat/HealthEmpity.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace ironroad {
namespace {

void hashTransform(Fnv1a& h, const engine::SceneObject& object) {
    const engine::Transform& t = object.transform();
    h.text(object.name());
    h.value(static_cast<std::uint8_t>(object.activeSelf()));
    const engine::Vec3 p = t.localPosition(), s = t.localScale();
    const engine::Quat q = t.localRotation();
    // Floats are hashed by their bytes, so equality is exact to the bit: 0.0 and -0.0 count as
    // different.
    const float values[] = {p.x, p.y, p.z, q.w, q.x, q.y, q.z, s.x, s.y, s.z};
    h.bytes(values, sizeof values);
    // The child count keeps tree shapes apart: without it, A holding B and C would feed the same
    // bytes as A holding B, which holds C.
    h.value(static_cast<std::uint64_t>(t.childCount()));
    for (std::size_t i = 0; i < t.childCount(); ++i) hashTransform(h, t.child(i).object());
}

std::string hex(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

} // namespace

std::string stateText(const StateHash& h) {
    std::string text("transforms ");
    text += hex(h.transforms);
    text += " health ";
    text += hex(h.health);
    text += " record ";
    text += hex(h.record);
    text += " random ";
    text += hex(h.random);
    return text;
}

StateHash hashGameState(engine::World& world) {
    StateHash out;
    Fnv1a all;
    for (const engine::SceneObject* root : world.roots()) {
        Fnv1a one;
        hashTransform(one, *root);
        out.objects.emplace_back(root->name(), one.digest());
        // The total is built from the objects' digests in root order, so reordering identical
        // objects changes it too.
        all.value(one.digest());
    }
    out.transforms = all.digest();

    Fnv1a health;
    for (const HealthEmpity* h : world.findAll<HealthEmpity>(true)) {
        health.value(h->healthEnemy);
        health.value(static_cast<std::uint8_t>(h->armoured()));
    }
    for (const HealthBronyaComponent* h : world.findAll<HealthBronyaComponent>(true)) health.value(h->healthBronya);
    out.health = health.digest();

    Fnv1a record;
    const auto* installer = world.findFirst<Vantrel::PlayerDataInstaller>(true);
    // Without an installer or its data nothing is fed, and the part stays the digest of no bytes,
    // which matches another run that also lacks them.
    if (installer && installer->data) record.value(installer->data->Level);
    out.record = record.digest();

    Fnv1a random;
    random.value(engine::sharedRandom().state());
    random.value(engine::sharedRandom().stream());
    out.random = random.digest();
    return out;
}

std::string StateHash::firstDifference(const StateHash& recorded) const {
    if (transforms != recorded.transforms) {
        const std::size_t n = std::min(objects.size(), recorded.objects.size());
        // Objects are matched by position, so one inserted at the front is reported as a
        // difference at object 1. Names are escaped to keep the message on one line.
        for (std::size_t i = 0; i < n; ++i)
            if (objects[i] != recorded.objects[i])
                return "transforms of top-level object " + std::to_string(i + 1) + " '" + engine::escapeControl(recorded.objects[i].first) +
                       "' (recorded " + hex(recorded.objects[i].second) + ", now '" + engine::escapeControl(objects[i].first) + "' " +
                       hex(objects[i].second) + ")";
        // The shared positions all agree here: with 3 objects recorded and 4 now, only the counts
        // tell the runs apart.
        if (objects.size() != recorded.objects.size())
            return "transforms: " + std::to_string(recorded.objects.size()) + " top-level objects recorded, " +
                   std::to_string(objects.size()) + " now";
        // Two results of hashGameState can't get here, since equal object lists give equal totals;
        // a recorded hash from elsewhere can.
        return "transforms (recorded " + hex(recorded.transforms) + ", now " + hex(transforms) + ")";
    }
    if (health != recorded.health) return "health and armour (recorded " + hex(recorded.health) + ", now " + hex(health) + ")";
    if (record != recorded.record) return "the player record (recorded " + hex(recorded.record) + ", now " + hex(record) + ")";
    if (random != recorded.random) return "the generator's state (recorded " + hex(recorded.random) + ", now " + hex(random) + ")";
    return {};
}

std::uint64_t hashFolder(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder).generic_string());
    // Directory iteration has no specified order, so the paths are sorted to make the digest
    // repeatable.
    std::sort(files.begin(), files.end());
    Fnv1a h;
    std::vector<char> buffer(1 << 16);
    for (const std::string& file : files) {
        h.text(file);
        std::ifstream in(folder / file, std::ios::binary);
        if (!in) throw std::runtime_error(engine::formatText("{0}: cannot be read", {(folder / file).string()}));
        std::uint64_t size = 0;
        // The last, short read sets the stream's fail state but still delivers bytes, hence the
        // gcount test: 70000 bytes arrive as 65536, then 4464, and the next read gives 0 and ends
        // the loop.
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
            h.bytes(buffer.data(), static_cast<std::size_t>(in.gcount()));
            size += static_cast<std::uint64_t>(in.gcount());
        }
        // The size, known only after reading, marks where this file's bytes stop and the next path
        // begins.
        h.value(size);
    }
    return h.digest();
}

} // namespace ironroad
