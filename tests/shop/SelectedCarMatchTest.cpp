// The car selected in the shop is the car the next match spawns for the player.
#include "shop/ShopFixture.h"

#include "arena/GameManager.h"
#include "engine/Layers.h"
#include "roomservice/Network.h"

namespace {
class SelectedCarTest : public vx::test::ShopFixture {};
}  // namespace

TEST_F(SelectedCarTest, TheCarBoughtAndSelectedInTheShopIsTheCarTheNextMatchSpawns) {
    EnterShop(500);
    Click(std::string(kCarShop) + "/NextButton");
    Click(std::string(kCarShop) + "/ActionButton");  // buys Skidlet
    Click(std::string(kCarShop) + "/ActionButton");  // selects it
    ASSERT_EQ(Vexbrum::GameHandler::Instance()->preference.selectedCarID, "skidlet");
    LeaveScenes();

    // The next match, played offline as a headless game without a room server plays it.
    vx::engine::Layers::LoadFromAssets();
    vx::room::Network::EnterOfflineRoom("Ann");
    ASSERT_TRUE(world->LoadSceneNow("Game"));
    auto* manager = world->FindObjectOfType<Vexbrum::GameManager>();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(world->RunUntil([&] { return manager->LocalCar() != nullptr; }, 3));
    EXPECT_NE(manager->LocalCar()->GetName().find("skidlet"), std::string::npos) << manager->LocalCar()->GetName();
    LeaveScenes();
    vx::room::Network::Disconnect();
    vx::room::Network::SetOfflineMode(false);
}
