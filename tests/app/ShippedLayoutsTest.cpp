// The shipped level layouts: enough of them that the random ones come late, each with a look
// of its own, the first one an easy start, and a road that reaches the horizon.

#include "app/ShippedJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <cmath>
#include <fstream>
#include <set>
#include <string>

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

using ironroad::apptest::componentOf;
using ironroad::apptest::findObject;
using ironroad::apptest::readJson;

// Walks the spawner's list in order and opens each layout file it names. Names and sky materials
// go into sets, whose sizes are compared with the list's length at the end.
TEST(ShippedLayouts, TenOrMoreEachWithItsOwnSkyAndTheFirstWithoutShooting) {
    const fs::path assets = IRONROAD_DEFAULT_ASSETS;
    const json scene = readJson(assets / "scenes/main.json");
    const json* holder = findObject(scene["objects"], "LevelSpawnSystem");
    ASSERT_TRUE(holder);
    const json* spawner = componentOf(*holder, "LevelSpawnSystem");
    ASSERT_TRUE(spawner);
    const json& layouts = (*spawner)["PrefabLevel"];
    EXPECT_GE(layouts.size(), 10u);

    // A set drops repeats: ten layouts with two sharing a sky give nine entries, and the size
    // check fails. A missing name goes in as "", so two nameless layouts would collide too.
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
        // The default is true, so a first layout that leaves the field out fails as well.
        if (i == 0) {
            EXPECT_FALSE(data->value("isSpawnLittleEnemy", true)) << "the first level is the main enemy alone";
        }
    }
    EXPECT_EQ(skies.size(), layouts.size()) << "two layouts share a sky";
    EXPECT_EQ(names.size(), layouts.size());
}

// From the start camera the road's far end must sit within a pixel or two of the horizon (half
// a percent of the view's height), and inside the layout's sky sphere, which would hide it.
TEST(ShippedLayouts, FromTheStartCameraEachRoadRunsOnToTheHorizon) {
    const fs::path assets = IRONROAD_DEFAULT_ASSETS;
    const json scene = readJson(assets / "scenes/main.json");
    const json* camera = componentOf(*findObject(scene["objects"], "Main Camera"), "Camera");
    const json* start = componentOf(*findObject(scene["objects"], "CamStart"), "VirtualCamera");
    ASSERT_TRUE(camera && start);
    const double fov = camera->value("fieldOfView", 60.0);
    // A camera behind its target has a negative z offset; negated, it is a positive distance back.
    const double height = (*start)["followOffset"][1].get<double>(), behind = -(*start)["followOffset"][2].get<double>();
    const double kPi = std::acos(-1.0);
    // A ground point at distance d is seen atan(height / d) below the horizon, so this is the
    // least d that stays within 0.5% of the view angle. With fov 60 and height 3 the angle is 0.3
    // degrees and needed is about 573.
    const double needed = height / std::tan(0.005 * fov * kPi / 180);

    const json& layouts = (*componentOf(*findObject(scene["objects"], "LevelSpawnSystem"), "LevelSpawnSystem"))["PrefabLevel"];
    for (const json& entry : layouts) {
        const std::string file = entry.value("template", "");
        SCOPED_TRACE(file);
        const json layout = readJson(assets / file);
        const json* road = findObject(layout["children"], "Road");
        const json* spawn = findObject(layout["children"], "SpawnPoint");
        const json* sky = findObject(layout["children"], "Sky");
        ASSERT_TRUE(road && spawn && sky);
        double end = 0;
        // A piece's position is taken as its middle, so half its z scale reaches the far edge: z
        // 300 with scale 600 ends at 600. The farthest piece counts, whatever the order.
        for (const json& piece : (*road)["children"])
            if (componentOf(piece, "MeshRenderer"))
                end = std::max(end, piece["position"][2].get<double>() + piece["scale"][2].get<double>() / 2);
        // With the spawn point at z 10 and the camera 8 behind it, the camera stands at z 2.
        const double cameraZ = (*spawn)["position"][2].get<double>() - behind;
        EXPECT_GE(end - cameraZ, needed) << "the road ends short of the horizon";
        // The scale is the sphere's diameter; abs keeps the radius positive when the scale is
        // negative.
        const double skyRadius = std::abs((*sky)["scale"][2].get<double>()) / 2;
        EXPECT_LT(end - (*sky)["position"][2].get<double>(), skyRadius) << "the road runs out through the sky";
    }
}

} // namespace
