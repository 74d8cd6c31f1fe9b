/*
 * Holds a per-component copy of a constant name table and draws from it at random. Names taken out
 * are missing from that copy alone, and fill restores the full set.
 */
#include "extras/PlayersNames.h"

#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"

namespace ironroad {
namespace {

const char* const kNames[] = {
    "IronFang",     "TurboMole",   "DustDevil",   "RustBucket",  "NitroNoodle", "GravelGhost",  "ChromeBadger", "DieselDuke",
    "PistonPete",   "ScrapHawk",   "MudSkipper",  "BoltBison",   "CrankyCrow",  "RoadRascal",   "SparkPlug",    "GearGoblin",
    "AxleAce",      "DriftFox",    "RivetRex",    "TorqueTiger", "ClutchCobra", "FenderBat",    "HubcapHero",   "LugNutLou",
    "ExhaustEel",   "TreadWolf",   "BumperBee",   "RallyRaven",  "DynamoDingo", "OctaneOtter",  "TurretTurtle", "CannonCrab",
    "ShellShock",   "SteelSloth",  "BlastBeetle", "FlareFalcon", "ThunderVan",  "CargoKoala",   "WrenchWren",   "HavocHornet",
    "QuartzQuail",  "ZigZagZebra", "VortexVole",  "MagmaMoose",  "FrostFerret", "NeonNewt",     "PixelPuma",    "LaserLynx",
    "RocketRhino",  "CometCamel",  "JetJackal",   "SonicSnail",  "BlitzBoar",   "GritGecko",    "HotRodHare",   "TankTapir",
    "CruiserCrane", "BuggyBear",   "DuneDragon",  "CactusCat",   "MirageMink",  "CanyonCondor", "SandSeal",     "SquidSpeed",
};
// Ties the public count to the table, so adding or dropping a name without changing kNameCount
// fails to compile.
static_assert(sizeof kNames / sizeof kNames[0] == PlayersNames::kNameCount, "the name list holds 64 names");

} // namespace

void PlayersNames::bind(engine::ClassBuilder<PlayersNames>&) {}

// Filled here so that Names works even before onCreated, which then resets the list to all 64
// names.
PlayersNames::PlayersNames() { fill(); }

void PlayersNames::fill() { NamesList.assign(std::begin(kNames), std::end(kNames)); }

void PlayersNames::onCreated() { fill(); }

std::string PlayersNames::Names(bool Remove) {
    if (NamesList.empty()) {
        engine::log::warning(engine::formatText("PlayersNames on '{0}': every name has been handed out", {object().path()}));
        return {};
    }
    // Relies on an exclusive upper bound: with 64 names the last valid index is 63. The early
    // return above keeps the range from being empty.
    int index = engine::sharedRandom().range(0, static_cast<int>(NamesList.size()));
    // A copy, because the erase below would leave a reference pointing at the name that moved up.
    std::string name = NamesList[static_cast<std::size_t>(index)];
    if (Remove) NamesList.erase(NamesList.begin() + index);
    return name;
}

} // namespace ironroad
