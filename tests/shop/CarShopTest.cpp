// The car shop on the real "Shop" scene: what entering shows, buying with coins (one write of
// price and car), refusing a price the save cannot pay before any dialog, selecting a car,
// and the carousel's wrap-around.
#include "shop/ShopFixture.h"

#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "shop/CarouselShopView.h"
#include "shop/Confirmation.h"
#include "shop/IAPManager.h"
#include "shop/UISliderTabViewContentController.h"

using namespace vx::engine;
using Vexbrum::GameHandler;

namespace {
// Reads the car page through scene paths and presses its buttons as a player would. Each test
// first calls EnterShop with the opening balance; the helpers then look up their objects on each
// call, so they keep working after a scene is loaded again.
class CarShopTest : public vx::test::ShopFixture {
protected:
    std::string ActionLabel() { return Label(std::string(kCarShop) + "/ActionButton/Label"); }
    Color ActionColor() { return TextAt(std::string(kCarShop) + "/ActionButton/Label")->color; }
    std::string CarName() { return Label(std::string(kCarShop) + "/CarName"); }
    // Also false when the world has no car view or the view has no coin image, so a false result
    // alone does not prove the icon is hidden. The tests pair it with a check of the action label.
    bool CoinIconShown() {
        auto* view = world->FindObjectOfType<Vexbrum::CarouselShopView>();
        return view && view->coinImageGO && view->coinImageGO->activeSelf();
    }
    void Press(const char* button) { Click(std::string(kCarShop) + "/" + button); }
    std::string Counter() { return Label("Canvas/CoinCounter/Count"); }
};

// Compares exactly, alpha included. No tolerance is needed because the expected values are the
// view's own colour constants.
bool SameColor(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
}  // namespace

TEST_F(CarShopTest, EnteringShowsTheSelectedCarInTheMiddleAndTheBalance) {
    EnterShop(1234);
    EXPECT_EQ(Counter(), "1234");
    EXPECT_EQ(CarName(), "Brumix 13");
    EXPECT_EQ(ActionLabel(), "Selected");
    EXPECT_FALSE(CoinIconShown());
    Image* big = world->Find(std::string(kCarShop) + "/SelectedDisplay")->GetComponent<Image>();
    EXPECT_EQ(big->sprite, "car_brumix13");
    EXPECT_FALSE(world->Find(std::string(kCarousel) + "/Content/brumix13/Picture")->GetComponent<Image>()->IsEnabled())
        << "the entry in the middle hides its own small picture";

    // Another owned car selected earlier: the carousel opens on it.
    GameHandler::Instance()->PlayerData().UnlockCar("vexspark");
    // Ownership lives in the player data and the selection in the preferences, so both are set
    // before the scene is loaded again and reads them.
    GameHandler::Instance()->preference.selectedCarID = "vexspark";
    ASSERT_TRUE(world->LoadSceneNow("Shop"));
    world->RunFrames(2);
    EXPECT_EQ(CarName(), "Vexspark");
    EXPECT_EQ(ActionLabel(), "Selected");
    // The index counts from zero: Brumix 13 is 0, Skidlet is 1 and Vexspark is 2.
    EXPECT_EQ(world->FindObjectOfType<Vexbrum::CarouselShopView>()->currentSelectedIndex, 2);
}

TEST_F(CarShopTest, BuyingACarTakesExactlyItsPriceAndOwnsItInOneWriteThenSelectingIt) {
    // The balance equals Skidlet's price, the lowest that can pay: 500 - 500 = 0. The label must
    // therefore have the normal colour, not the one for a balance that is too short.
    EnterShop(500);
    Press("NextButton");
    EXPECT_EQ(CarName(), "Skidlet");
    EXPECT_EQ(ActionLabel(), "500");
    EXPECT_TRUE(SameColor(ActionColor(), Vexbrum::CarouselShopView::kLabelColor));
    EXPECT_TRUE(CoinIconShown());

    // The count is taken just before the press, so writes made while entering the shop do not
    // matter. Separate writes for the coins and the car would raise it by 2.
    const auto writesBefore = GameHandler::Instance()->PlayerData().writeCount();
    Press("ActionButton");
    EXPECT_EQ(GameHandler::Instance()->PlayerData().writeCount(), writesBefore + 1)
        << "price and car reach the disk in the same write";
    const auto save = SaveFile();
    EXPECT_EQ(save["coins"], 0);
    // Array comparison respects order: the new car has to come after the starting one.
    EXPECT_EQ(save["unlockedCars"], nlohmann::json::array({"brumix13", "skidlet"}));
    EXPECT_EQ(ActionLabel(), "Select");
    EXPECT_FALSE(CoinIconShown());
    EXPECT_EQ(Counter(), "0");
    // Parses the whole log as one JSON document, which throws if a second event follows. The check
    // thus also proves that the purchase was reported once.
    const auto event = nlohmann::json::parse(ReadFile(dir + "/analytics.jsonl"));
    EXPECT_EQ(event["event"], "VB_UserPurchase");
    EXPECT_EQ(event["params"], nlohmann::json::parse(
                                   R"({"Item ID": "skidlet", "Amount": 500, "Remaining Coins After Purchase": 0})"));

    // Pressing again selects it, for the next match, and it stays selected after a restart.
    Press("ActionButton");
    EXPECT_EQ(ActionLabel(), "Selected");
    EXPECT_EQ(GameHandler::Instance()->preference.selectedCarID, "skidlet");
    EXPECT_EQ(SaveFile()["coins"], 0) << "selecting costs nothing";
    // Selection, ownership and balance are read again after the restart, so they must come from
    // what was stored and not from the old objects.
    Restart();
    EXPECT_EQ(GameHandler::Instance()->preference.selectedCarID, "skidlet");
    EXPECT_TRUE(GameHandler::Instance()->PlayerData().IsCarUnlocked("skidlet"));
    EXPECT_EQ(GameHandler::Instance()->PlayerData().Coins(), 0);
}

TEST_F(CarShopTest, APriceTheSaveCannotPayIsRefusedBeforeTheDialogWhichOnlyLeadsToTheCoinStore) {
    // One coin below the price of 500, the other side of the boundary from the test that buys with
    // exactly 500.
    EnterShop(499);
    Press("NextButton");
    EXPECT_EQ(ActionLabel(), "500");
    EXPECT_TRUE(SameColor(ActionColor(), Vexbrum::CarouselShopView::kShortColor));
    // The raw text of the save is kept, so a change to any field shows up later, not just one to
    // the coins.
    const std::string saveBefore = ReadFile(SavePath());

    Press("ActionButton");
    auto* dialog = world->FindObjectOfType<Vexbrum::Confirmation>();
    ASSERT_NE(dialog, nullptr);
    // Comparing the whole list also proves that a single dialog is open.
    EXPECT_EQ(Dialogs(), (std::vector<std::pair<std::string, std::string>>{
                             {"Shop Warning!", "You have insufficient coins.."}}));
    EXPECT_EQ(dialog->confirmButtonText->text, "Buy Coins");
    EXPECT_EQ(dialog->declineButtonText->text, "Cancel");
    EXPECT_EQ(ReadFile(SavePath()), saveBefore) << "nothing is taken before the dialog";
    Click("ConfirmationDialog/Panel/DeclineButton");
    EXPECT_EQ(world->FindObjectOfType<Vexbrum::Confirmation>(), nullptr);
    EXPECT_EQ(ReadFile(SavePath()), saveBefore);
    EXPECT_EQ(ActionLabel(), "500");

    // "Buy Coins": the coin store page slides in; still nothing bought.
    auto* strip = world->FindObjectOfType<Vexbrum::UISliderTabViewContentController>();
    Press("ActionButton");
    Click("ConfirmationDialog/Panel/ConfirmButton");
    // The strip slides over several frames, so its position is read only after it has had time to
    // arrive.
    world->RunFrames(30);
    EXPECT_EQ(strip->currentSelectedTabView->gameObject().GetName(), "CoinStore");
    EXPECT_FLOAT_EQ(world->Find("Canvas/Pages/Strip")->GetComponent<RectTransform>()->anchoredPosition.x, -1280);
    EXPECT_EQ(ReadFile(SavePath()), saveBefore);
    EXPECT_FALSE(GameHandler::Instance()->PlayerData().IsCarUnlocked("skidlet"));

    // A package bought there: back on the car page the price can be paid.
    Vexbrum::IAPManager* iap = GameHandler::Instance()->GetIAPManager();
    // The store starts over several frames. Without this wait the reward below could reach a
    // service that is not ready.
    ASSERT_TRUE(world->RunUntil([&] { return iap->Initialized(); }, 5));
    // Credits the package without a store purchase: 499 + 500 = 999. The price label has to change
    // colour at once, although the coin page is the one showing.
    iap->RewardItem("com.vexbrum.coins.small");
    EXPECT_TRUE(SameColor(ActionColor(), Vexbrum::CarouselShopView::kLabelColor));
    Click("Canvas/CarsTab");
    Press("ActionButton");
    EXPECT_EQ(ActionLabel(), "Select");
    // 999 - 500 = 499, so the package was added once and the car paid for once.
    EXPECT_EQ(SaveFile()["coins"], 499);
}

TEST_F(CarShopTest, ArrowsWrapAroundBothEnds) {
    EnterShop(0);
    // The shop opens on the first car, so one step back must land on the last. The step forward
    // that follows crosses the other end.
    Press("PrevButton");
    EXPECT_EQ(CarName(), "Brumhauler");
    EXPECT_EQ(ActionLabel(), "2500");
    Press("NextButton");
    EXPECT_EQ(CarName(), "Brumix 13");
    EXPECT_EQ(ActionLabel(), "Selected");
    EXPECT_TRUE(world->Find(std::string(kCarousel) + "/Content/brumhauler/Picture")->GetComponent<Image>()->IsEnabled())
        << "the entry that left the middle shows its picture again";
}

TEST_F(CarShopTest, CarsBoughtBeforeAResetAreLockedAgain) {
    EnterShop(600);
    Press("NextButton");
    Press("ActionButton");
    // Stops here if the purchase failed; otherwise the locked state checked below would prove
    // nothing about the reset.
    ASSERT_TRUE(GameHandler::Instance()->PlayerData().IsCarUnlocked("skidlet"));
    GameHandler::Instance()->PlayerData().Reset(*GameHandler::Instance());  // the settings' reset
    // The selected car is kept apart from the player data, so it needs its own reset.
    GameHandler::Instance()->preference.Reset();
    ASSERT_TRUE(world->LoadSceneNow("Shop"));
    world->RunFrames(2);
    Press("NextButton");
    EXPECT_EQ(CarName(), "Skidlet");
    EXPECT_EQ(ActionLabel(), "500") << "the shared car asset must not stay unlocked";
    // The reset balance cannot pay 500, so a locked car brings up the dialog. A car still counted
    // as owned would be selected by this press instead.
    Press("ActionButton");
    EXPECT_NE(world->FindObjectOfType<Vexbrum::Confirmation>(), nullptr);
    EXPECT_NE(GameHandler::Instance()->preference.selectedCarID, "skidlet");
}
