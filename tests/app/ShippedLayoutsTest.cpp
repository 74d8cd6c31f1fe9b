// The shipped level layouts: enough of them that the random ones come late, each with a look
// of its own, and the first one an easy start.

#include "app/ShippedJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

using ironroad::apptest::componentOf;
using ironroad::apptest::findObject;
using ironroad::apptest::readJson;

TEST(ShippedLayouts, TenOrMoreEachWithItsOwnSkyAndTheFirstWithoutShooting) {
    const fs::path assets = IRONROAD_DEFAULT_ASSETS;
    const json scene = readJson(assets / "scenes/main.json");
    const json* holder = findObject(scene["objects"], "LevelSpawnSystem");
    ASSERT_TRUE(holder);
    const json* spawner = componentOf(*holder, "LevelSpawnSystem");
    ASSERT_TRUE(spawner);
    const json& layouts = (*spawner)["PrefabLevel"];
    EXPECT_GE(layouts.size(), 10u);

    std::set<std::string> skies, names;
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        const std::string file = layouts[i].value("template", "");
        SCOPED_TRACE(file);
        const json layout = readJson(assets / file);
        names.insert(layout.value("name", ""));
        const json* sky = findObject(layout["children"], "Sky");
        ASSERT_TRUE(sky);
        const json* renderer = componentOf(*sky, "MeshRenderer");
        ASSERT_TRUE(renderer && renderer->contains("material"));
        skies.insert((*renderer)["material"].value("resource", ""));
        const json* data = componentOf(layout, "LevelDATACompoent");
        ASSERT_TRUE(data);
        if (i == 0) {
            EXPECT_FALSE(data->value("isSpawnLittleEnemy", true)) << "the first level is the main enemy alone";
        }
    }
    EXPECT_EQ(skies.size(), layouts.size()) << "two layouts share a sky";
    EXPECT_EQ(names.size(), layouts.size());
}

} // namespace
