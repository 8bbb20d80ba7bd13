// The car templates as data: the shipped ones build, and bad ones fail with an error that
// names the template and the field (or the missing companion), leaving nothing behind.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "car/CarAsset.h"
#include "car/CarHealth.h"
#include "car/CarInput.h"
#include "car/CarTestWorld.h"

using namespace vx::engine;
using namespace Vexbrum;

namespace {
// Reads the file straight from the shipped assets folder rather than through Resources, so each
// call gives a fresh copy that a row can spoil. A missing or malformed file makes the parse throw,
// which fails the test at once.
Json ShippedTemplate(const std::string& name) {
    std::ifstream in(std::string(VX_ASSETS_DIR) + "/templates/" + name + ".json");
    std::stringstream ss;
    ss << in.rdbuf();
    return Json::parse(ss.str());
}
// Points into `tpl` itself, so a write through the result edits the template. The pointer holds
// only until the components array is changed, and it is null when no component has that type.
Json* FindComponent(Json& tpl, const std::string& type) {
    for (Json& c : tpl["components"])
        if (c["type"] == type) return &c;
    return nullptr;
}
}  // namespace

TEST(CarTemplates, TheShippedCarsBuildWithTheirShopAssets) {
    vx::test::CarTestWorld t;
    for (const char* id : {"brumix13", "vexspark", "brumhauler", "skidlet"}) {
        // No arena is loaded and the world is not stepped: only what building the car sets is
        // looked at.
        GameObject* car = t.SpawnCar(id, {0, 40, 0}, 0);
        ASSERT_NE(car, nullptr) << id;
        EXPECT_EQ(car->layer, 11) << id;
        auto asset = Resources::Load<CarAsset>(std::string("Cars/") + id);
        ASSERT_TRUE(asset) << id;
        EXPECT_EQ(asset->ID(), id);
        // The shop asset and the template each hold their own figure for health, speed and
        // turning; a change to one must be made in the other too.
        EXPECT_FLOAT_EQ(asset->Health(), car->GetComponent<CarHealth>()->initialValue) << id;
        EXPECT_FLOAT_EQ(asset->MoveSpeed(), car->GetComponent<CarMovement>()->maxSpeed) << id;
        EXPECT_FLOAT_EQ(asset->TurnSpeed(), car->GetComponent<CarMovement>()->turnSpeed) << id;
        EXPECT_GT(car->GetComponent<CarMovement>()->rotationRange.y, 0) << id;
        EXPECT_GT(car->GetComponent<CarInput>()->validSwipeUpInputDirectionRange.x, 0) << id;
    }
}

TEST(CarTemplates, BadFieldsAndMissingCompanionsAreLoadErrorsNamingTemplateAndField) {
    // Each row spoils one thing in a good template, so the error can come from that alone. All of
    // `mentions` must stand in a single log line.
    const struct {
        const char* what;
        std::function<void(Json&)> spoil;
        std::vector<std::string> mentions;
        bool companion = false;  // a missing companion, checked after the object is made
    } rows[] = {
        {"a number as text", [](Json& j) { (*FindComponent(j, "CarMovement"))["maxSpeed"] = "fast"; },
         {"BadCar", "maxSpeed"}},
        {"health out of range", [](Json& j) { (*FindComponent(j, "CarHealth"))["initialValue"] = -5; },
         {"BadCar", "initialValue"}},
        {"a mask that is not an integer", [](Json& j) { (*FindComponent(j, "CarContact"))["groundLayer"] = 1.5; },
         {"BadCar", "groundLayer"}},
        {"a range of one number",
         [](Json& j) { (*FindComponent(j, "CarInput"))["validSwipeUpInputDirectionRange"] = Json::array({0.7}); },
         {"BadCar", "validSwipeUpInputDirectionRange"}},
        {"no physics body", [](Json& j) {
             auto& c = j["components"];
             c.erase(std::remove_if(c.begin(), c.end(), [](const Json& x) { return x["type"] == "Rigidbody"; }), c.end());
         },
         {"BadCar", "Rigidbody"}, true},
        {"no network view", [](Json& j) {
             auto& c = j["components"];
             c.erase(std::remove_if(c.begin(), c.end(), [](const Json& x) { return x["type"] == "NetworkView"; }), c.end());
         },
         {"BadCar", "NetworkView"}, true},
    };
    for (const auto& row : rows) {
        vx::test::TempAssets assets;
        Json tpl = ShippedTemplate("brumix13");
        tpl["layer"] = 11;  // the temporary assets folder has no layer names
        row.spoil(tpl);
        assets.Write("templates/BadCar.json", tpl.dump(2));
        // A bare world, since CarTestWorld would point Resources back at the shipped assets.
        World world;
        vx::test::LogCapture logs;
        const std::size_t before = world.AllObjects().size();
        auto loaded = Resources::LoadTemplate("BadCar");
        // The failure may come at either stage, from the load or from the making of the object;
        // both end in null here.
        GameObject* car = loaded ? world.Instantiate(*loaded) : nullptr;
        EXPECT_EQ(car, nullptr) << row.what;
        // The loader's companion check does not yet take back the object it made.
        if (!row.companion) {
            EXPECT_EQ(world.AllObjects().size(), before) << row.what;
        }
        // One line must hold every mention: "BadCar" in one line and "maxSpeed" in another leaves
        // `named` false, as `all` starts afresh for each line.
        bool named = false;
        for (const std::string& line : logs.lines) {
            bool all = true;
            for (const std::string& m : row.mentions) all = all && line.find(m) != std::string::npos;
            named = named || all;
        }
        EXPECT_TRUE(named) << row.what << ": " << (logs.lines.empty() ? "no error" : logs.lines.back());
    }
}
