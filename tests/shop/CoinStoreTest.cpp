// The coin store page of the real "Shop" scene over the sandbox store: every outcome as the
// player sees it, the start-up of the service, and catalogues that cannot be used.
#include "shop/ShopFixture.h"

#include <filesystem>
#include <fstream>

#include "engine/GameObject.h"
#include "services/purchase/SandboxStoreSettings.h"
#include "shop/IAPManager.h"
#include "shop/StoreController.h"
#include "shop/SandboxPurchaseDialog.h"
#include "shop/StoreItemDisplay.h"
#include "uikit/pool/ObjectPool.h"

using namespace vx::engine;
using Vexbrum::GameHandler;
namespace fs = std::filesystem;

namespace {
using Dialog = std::pair<std::string, std::string>;
using DialogList = std::vector<Dialog>;
// A granted purchase of this package adds 500 coins, the step behind the balances expected below.
constexpr const char* kSmall = "com.vexbrum.coins.small";

// Drives the coin page by its buttons and steers the sandbox store through its settings asset.
// Purchases are answered some frames after the press, so a test picks the outcome, presses, runs
// the world until a dialog shows and then checks the balance.
class CoinStoreTest : public vx::test::ShopFixture {
protected:
    // The store's settings as the shell will use them; change before or after it starts.
    std::shared_ptr<vx::services::SandboxStoreSettings> Settings() {
        // Changes reach the running store because loading hands out the shared asset, not a
        // private copy. It is fetched on each call, since a pointer kept over a cleared resource
        // cache would refer to the old asset.
        return Resources::Load<vx::services::SandboxStoreSettings>("IAP/SandboxStore");
    }
    void OpenCoinStore(int coins) {
        EnterShop(coins);
        Click("Canvas/CoinsTab");
        // The result is not checked: if the service is not ready within 5 seconds the helper goes
        // on, and the test's own expectations fail.
        world->RunUntil([&] { return GameHandler::Instance()->GetIAPManager()->Initialized(); }, 5);
        world->RunFrames(20);  // the page slides in
    }
    Vexbrum::StoreController* Page() { return world->FindObjectOfType<Vexbrum::StoreController>(); }
    // Gives the IDs in display order. The list is empty both when there is no store page and when
    // the page has no entries.
    std::vector<std::string> ShownIds() {
        std::vector<std::string> ids;
        if (Page())
            for (auto* e : Page()->Entries()) ids.push_back(e->id);
        return ids;
    }
    // Each entry's object carries its product ID as its name, so the ID is enough to find the
    // button.
    void Buy(const std::string& id) { Click(std::string(kCoinStore) + "/" + id + "/BuyButton"); }
    int Coins() { return GameHandler::Instance()->PlayerData().Coins(); }
    // Runs until a dialog shows or the time is up; returns what is shown.
    DialogList WaitForDialogs(double seconds = 3) {
        // Returns at once if a dialog is already open, so close the previous one before waiting
        // for a new answer. After a timeout the list is empty.
        world->RunUntil([&] { return !Dialogs().empty(); }, seconds);
        return Dialogs();
    }
    // A copy of the game's assets for one test, to break one file of it.
    std::string CopyAssets() {
        const std::string copy = dir + "/assets";
        // A test may copy the assets several times. Removing the old copy first keeps the file
        // broken in one case from affecting the next.
        fs::remove_all(copy);
        fs::copy(VX_ASSETS_DIR, copy, fs::copy_options::recursive);
        Resources::SetAssetsDir(copy);
        // Assets already loaded from the former directory must be dropped, or the broken file
        // would never be read.
        Resources::Clear();
        return copy;
    }
};
}  // namespace

TEST_F(CoinStoreTest, ListsTheCataloguePackagesWithStorePricesAndEveryOutcomeIsReported) {
    OpenCoinStore(0);
    EXPECT_EQ(ShownIds(), (std::vector<std::string>{kSmall, "com.vexbrum.coins.medium", "com.vexbrum.coins.large"}));
    EXPECT_EQ(Label(std::string(kCoinStore) + "/com.vexbrum.coins.medium/Name"), "Bag of Coins");
    EXPECT_EQ(Label(std::string(kCoinStore) + "/com.vexbrum.coins.medium/BuyButton/Label"), "$1.99");

    struct Case {
        const char* outcome;
        Dialog shown;
        int coinsAfter;
    };
    // The cases share one save, so the balances build on each other: 0 + 500 = 500, unchanged by
    // the cancelled and the failed purchase, then 500 + 500 = 1000.
    const Case cases[] = {
        {"Success", {"Success", "Purchase Successful!"}, 500},
        {"Cancelled", {"Failed!", "Transaction has beem cancelled."}, 500},
        {"Failed", {"Failed!", "Failed to connect to store. Please try again later."}, 500},
        {"Success", {"Success", "Purchase Successful!"}, 1000},
    };
    for (const Case& c : cases) {
        Settings()->purchaseOutcome = c.outcome;
        Buy(kSmall);
        EXPECT_TRUE(Dialogs().empty()) << c.outcome << ": nothing is shown before the store answers";
        EXPECT_EQ(WaitForDialogs(), DialogList{c.shown}) << c.outcome;
        EXPECT_EQ(Coins(), c.coinsAfter) << c.outcome;
        EXPECT_EQ(SaveFile()["coins"], c.coinsAfter) << c.outcome << ": written at once";
        EXPECT_EQ(Label("Canvas/CoinCounter/Count"), std::to_string(c.coinsAfter)) << c.outcome;
        // A dialog left open would fail the next round's check that nothing is shown yet.
        CloseDialogs();
    }
    // Two of the four purchases succeeded, and only those leave a transaction ID in the save.
    EXPECT_EQ(SaveFile()["grantedTransactions"].size(), 2u);
}

TEST_F(CoinStoreTest, APendingPurchaseRefusesASecondPressAndIsGrantedOnceWhenApproved) {
    OpenCoinStore(0);
    Settings()->purchaseOutcome = "Pending";
    Settings()->pendingSeconds = 5;
    Buy(kSmall);
    // These frames end well before the 5 seconds of approval time, so the second press meets an
    // open purchase.
    world->RunFrames(120);  // the player's answer is in; approval still pending
    EXPECT_TRUE(Dialogs().empty());
    Buy(kSmall);
    EXPECT_EQ(Dialogs(), (DialogList{{"Ooops!", "Transaction already on queue"}}));
    CloseDialogs();
    EXPECT_EQ(Coins(), 0);
    // The limit of 8 seconds exceeds the approval time, so the first purchase can still finish.
    EXPECT_EQ(WaitForDialogs(8), (DialogList{{"Success", "Purchase Successful!"}}));
    EXPECT_EQ(Coins(), 500);
    // Gives a second grant time to arrive; it would raise the balance to 1000.
    world->RunFrames(120);
    EXPECT_EQ(Coins(), 500) << "the refused press bought nothing";
}

TEST_F(CoinStoreTest, OpeningTheStoreWhileItStartsShowsEntriesOnlyOnceItIsReady) {
    // Set before the shop is entered, to keep the service starting while the page is already open.
    Settings()->initializationSeconds = 3;
    EnterShop(0);
    Click("Canvas/CoinsTab");
    world->RunFrames(30);
    EXPECT_TRUE(ShownIds().empty());
    // Calls the page directly because there is no entry yet whose button could be pressed.
    Page()->OnPurchaseItem(kSmall);  // a press that reaches a store not yet started
    EXPECT_EQ(Dialogs(), (DialogList{{"Error!", "Unknown errror occurred, if error persist please contact support"}}));
    CloseDialogs();
    // Together with the 30 frames above this passes the 3-second start. The page must then fill
    // itself without being opened again.
    world->RunFrames(180);
    EXPECT_EQ(ShownIds().size(), 3u);
    EXPECT_TRUE(Dialogs().empty());
}

TEST_F(CoinStoreTest, AProductTheStoreDoesNotSellIsNeitherShownNorBought) {
    // The second product is the medium package. The catalogue still names it, so the page has to
    // leave it out because of the store's answer.
    Settings()->products[1].available = false;
    OpenCoinStore(0);
    EXPECT_EQ(ShownIds(), (std::vector<std::string>{kSmall, "com.vexbrum.coins.large"}));
    // With no button to press, the request goes straight to the page. The store is running this
    // time, so the message differs from the one for a store not yet started.
    Page()->OnPurchaseItem("com.vexbrum.coins.medium");
    EXPECT_EQ(Dialogs(), (DialogList{{"Ooops!", "Package not found. Please contact support."}}));
    world->RunFrames(120);
    EXPECT_EQ(Coins(), 0);
}

TEST_F(CoinStoreTest, AFailedStartIsReportedWhenTheStorePageOpens) {
    const std::pair<const char*, Dialog> cases[] = {
        {"PurchasingUnavailable", {"Ooops!", "Coin store unavailable at the moment"}},
        {"NoProductsAvailable", {"Failed!", "Failed to connect to store. Please try again later."}},
        {"AppNotKnown", {"Error!", "Unknown errror occurred, if error persist please contact support"}},
    };
    for (const auto& [init, shown] : cases) {
        // Restarting first keeps the previous round's state out of this one. The settings are
        // fetched afterwards, so the change goes to the asset the new start uses.
        Restart();
        Settings()->initialization = init;
        // The start at launch fails with nobody listening; the shop's coin page, enabled with
        // the scene, starts the service again and reports the failure.
        EnterShop(0);
        // Exactly one dialog is expected, although the service tries to start twice.
        EXPECT_EQ(WaitForDialogs(), DialogList{shown}) << init;
        EXPECT_FALSE(GameHandler::Instance()->GetIAPManager()->Initialized()) << init;
        EXPECT_TRUE(ShownIds().empty()) << init;
        CloseDialogs();
    }
}

TEST_F(CoinStoreTest, ACatalogueOrStoreSettingsThatCannotBeUsedSellNothingAndTheRestOfTheShopWorks) {
    auto remove = [](const std::string& f) { fs::remove(f); };
    // Opening the stream empties the file, and the text written is JSON that breaks off inside an
    // array.
    auto truncate = [](const std::string& f) { std::ofstream(f) << R"({"type": "IAPCatalogue", "definitions": [)"; };
    auto duplicate = [](const char* list) {
        // The list name is captured by value because the returned function outlives this call.
        return [list](const std::string& f) {
            // The temporary input stream closes at the end of this statement, before the same file
            // is opened for writing.
            auto j = nlohmann::json::parse(std::ifstream(f));
            j[list].push_back(j[list][0]);
            std::ofstream(f) << j.dump();
        };
    };
    struct Case {
        const char* what;
        const char* file;  // below assets/data
        std::function<void(const std::string&)> breakIt;
        const char* logged;
    };
    const Case cases[] = {
        {"catalogue missing", "IAP/Catalogue.json", remove, "catalogue 'IAP/Catalogue' is missing"},
        {"catalogue malformed", "IAP/Catalogue.json", truncate, "catalogue 'IAP/Catalogue' is missing or cannot be read"},
        {"catalogue names a product twice", "IAP/Catalogue.json", duplicate("definitions"), "is named twice"},
        {"store settings missing", "IAP/SandboxStore.json", remove, "store settings 'IAP/SandboxStore'"},
        {"store settings name a product twice", "IAP/SandboxStore.json", duplicate("products"), "is named twice"},
    };
    for (const Case& c : cases) {
        LeaveScenes();
        // Deleted between leaving the scenes and restarting, so the new start finds no save and no
        // car bought in the previous case.
        fs::remove(SavePath());  // each case starts as a first start
        Restart();
        // The copy clears the loaded assets before the file is broken, and the shop is entered
        // only afterwards, so the service reads the damaged version.
        c.breakIt(CopyAssets() + "/data/" + c.file);
        std::vector<std::string> errors = Logged(LogLevel::Error, [&] { EnterShop(600); });
        ASSERT_FALSE(errors.empty()) << c.what;
        // Only the last error is matched; earlier ones may say something else.
        EXPECT_NE(errors.back().find(c.logged), std::string::npos) << c.what << ": " << errors.back();
        Click("Canvas/CoinsTab");
        world->RunFrames(60);
        EXPECT_TRUE(ShownIds().empty()) << c.what;
        // All five causes look the same to the player; only the log tells them apart.
        EXPECT_EQ(Dialogs(), (DialogList{{"Ooops!", "Coin store unavailable at the moment"}})) << c.what;
        CloseDialogs();

        // The car shop still sells.
        Click("Canvas/CarsTab");
        world->RunFrames(30);
        Click(std::string(kCarShop) + "/NextButton");
        Click(std::string(kCarShop) + "/ActionButton");
        // 600 - 500 = 100: buying a car uses the saved coins and does not need the coin store.
        EXPECT_EQ(SaveFile()["coins"], 100) << c.what;
        EXPECT_TRUE(GameHandler::Instance()->PlayerData().IsCarUnlocked("skidlet")) << c.what;
    }
}

TEST_F(CoinStoreTest, EntriesReusedFromThePoolMakeOnePurchaseRequestPerPress) {
    OpenCoinStore(0);
    GameObject& page = Page()->gameObject();
    for (int i = 0; i < 3; ++i) {  // the page hidden and shown again: its entries come back from the pool
        page.SetActive(false);
        // A frame after each change lets the page handle being hidden and shown separately.
        world->RunFrames(1);
        page.SetActive(true);
        world->RunFrames(1);
    }
    ASSERT_EQ(ShownIds().size(), 3u);
    auto* pool = Page()->GetComponent<vx::uikit::ObjectPool>();
    // One object per package. Rebuilding in each of the three rounds would give 3 + 3 * 3 = 12.
    EXPECT_EQ(pool->CreatedCount(), 3) << "reused, not rebuilt";
    Buy(kSmall);
    EXPECT_EQ(WaitForDialogs(), (DialogList{{"Success", "Purchase Successful!"}}));
    world->RunFrames(120);
    EXPECT_EQ(Dialogs().size(), 1u) << "no second request from an old connection";
    EXPECT_EQ(Coins(), 500);
}

TEST_F(CoinStoreTest, SetToAskTheSandboxLetsThePlayerPickEachOutcomeInItsOwnSheet) {
    Settings()->purchaseOutcome = "Ask";
    OpenCoinStore(0);
    // Looks the sheet up anew on each call, because every answer closes the one before.
    auto sheet = [&] { return world->FindObjectOfType<Vexbrum::SandboxPurchaseDialog>(); };
    const std::pair<const char*, Dialog> answers[] = {
        {"DeclineButton", {"Failed!", "Failed to connect to store. Please try again later."}},
        {"CancelButton", {"Failed!", "Transaction has beem cancelled."}},
        {"BuyButton", {"Success", "Purchase Successful!"}},
    };
    // The two refusals come first and add nothing, so the final 500 can come only from the last
    // answer.
    for (const auto& [button, shown] : answers) {
        Buy(kSmall);
        ASSERT_NE(sheet(), nullptr) << button;
        EXPECT_EQ(sheet()->messageText->text, "Buy Pile of Coins for $0.99?");
        Click(std::string("SandboxPurchaseDialog/Panel/") + button);
        EXPECT_EQ(WaitForDialogs(), DialogList{shown}) << button;
        EXPECT_EQ(sheet(), nullptr) << button;
        CloseDialogs();
    }
    EXPECT_EQ(Coins(), 500);

    // A sheet left unanswered when the player leaves the shop cancels its purchase.
    Buy(kSmall);
    ASSERT_NE(sheet(), nullptr);
    ASSERT_TRUE(world->LoadSceneNow("Shop"));
    world->RunFrames(5);
    // An entry left here would make the next press of the same package count as already on queue.
    EXPECT_TRUE(GameHandler::Instance()->GetIAPManager()->purchaseDictionary.empty());
    Click("Canvas/CoinsTab");
    world->RunFrames(30);
    Buy(kSmall);
    EXPECT_NE(sheet(), nullptr) << "a new purchase, not one still on queue";
    EXPECT_TRUE(Dialogs().empty());
    EXPECT_EQ(Coins(), 500);
}
