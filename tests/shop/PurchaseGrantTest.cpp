// Each store transaction is granted exactly once: an answer the game never took is granted at
// the next start, a replayed one grants nothing, a receipt that does not hold up grants
// nothing, and the store hears "complete" only once the grant is on disk.
#include "shop/ShopFixture.h"

#include "core/Callback.h"
#include "core/GameMessages.h"
#include "core/VexMessaging.h"
#include "services/purchase/Receipt.h"
#include "services/purchase/SandboxStore.h"
#include "shop/IAPManager.h"

using namespace vx::engine;
using Vexbrum::GameHandler;
namespace svc = vx::services;

namespace {
constexpr const char* kKey = "sandbox-receipts-7f3a9c21e5b84d06";  // the shipped settings' key
constexpr const char* kSmall = "com.vexbrum.coins.small";

svc::SandboxStore::Transaction MakeTransaction(const std::string& id, const std::string& product,
                                               const std::string& key = kKey, const std::string& receiptId = "") {
    svc::SandboxStore::Transaction t;
    t.id = id;
    t.productId = product;
    t.state = "approved";
    t.receipt = svc::Receipt::Make({svc::SandboxStoreName, receiptId.empty() ? id : receiptId, product, "2026-12-24T00:00:00Z"});
    t.signature = svc::Receipt::Sign(key, t.receipt);
    return t;
}

class PurchaseGrantTest : public vx::test::ShopFixture {
protected:
    std::string LedgerPath() const { return dir + "/SandboxStore.ledger"; }
    void WriteLedger(const std::vector<svc::SandboxStore::Transaction>& txs) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& t : txs)
            list.push_back({{"id", t.id}, {"productId", t.productId}, {"state", t.state}, {"receipt", t.receipt},
                            {"signature", t.signature}});
        ASSERT_TRUE(Files::WriteAtomic(LedgerPath(), nlohmann::json{{"transactions", list}}.dump()));
    }
    std::string StateOf(const std::string& id) {
        std::vector<svc::SandboxStore::Transaction> txs;
        svc::SandboxStore::ReadLedger(LedgerPath(), txs, nullptr);
        for (const auto& t : txs)
            if (t.id == id) return t.state;
        return "<none>";
    }
    // Starts the game and waits until the store has started and delivered what it kept.
    void StartAndSettle() {
        ASSERT_NE(GameHandler::Instance(), nullptr);
        world->RunUntil([] { return GameHandler::Instance()->GetIAPManager()->Initialized(); }, 5);
        world->RunFrames(5);
    }
    Vexbrum::IAPManager& Iap() { return *GameHandler::Instance()->GetIAPManager(); }
    int Coins() { return GameHandler::Instance()->PlayerData().Coins(); }
    svc::PurchaseEvent EventFor(const svc::SandboxStore::Transaction& t) {
        svc::PurchaseEvent e;
        e.product = *Iap().StoreForTests()->FindProduct(t.productId);
        e.transactionID = t.id;
        e.receipt = t.receipt;
        e.signature = t.signature;
        return e;
    }
};
}  // namespace

TEST_F(PurchaseGrantTest, AnAnswerTheGameNeverTookIsGrantedOnceAtTheNextStart) {
    // The game was killed after the store took the money and before the grant.
    WriteLedger({MakeTransaction("sbx-1", kSmall)});
    std::vector<int> changes;
    int key = 0;
    VexScripts::Events::Callback<int> listener(&key, [&](int c) { changes.push_back(c); });
    VexScripts::Events::VexMessaging::AddGlobalEventListener(VexScripts::Events::GameMessages::EventOnCoinsUpdated, listener);
    StartAndSettle();
    VexScripts::Events::VexMessaging::RemoveGlobalEventListener(VexScripts::Events::GameMessages::EventOnCoinsUpdated, listener);

    EXPECT_EQ(Coins(), 500);
    EXPECT_EQ(changes, std::vector<int>{500});
    EXPECT_EQ(SaveFile()["coins"], 500);
    EXPECT_EQ(SaveFile()["grantedTransactions"], nlohmann::json::array({"sbx-1"}));
    EXPECT_EQ(StateOf("sbx-1"), "finished");

    Restart();
    StartAndSettle();
    EXPECT_EQ(Coins(), 500);
}

TEST_F(PurchaseGrantTest, AReplayedAnswerGrantsNothing) {
    // The game was killed after the grant reached the disk and before the store heard of it.
    const auto t = MakeTransaction("sbx-2", kSmall);
    WriteLedger({t});
    ASSERT_TRUE(Files::WriteAtomic(
        SavePath(), R"({"filename":"VexSave.sav","coins":500,"score":0,"unlockedCars":["brumix13"],"grantedTransactions":["sbx-2"]})"));
    StartAndSettle();
    EXPECT_EQ(Coins(), 500);
    EXPECT_EQ(StateOf("sbx-2"), "finished");

    // The same answer once more, straight from a store that repeats itself.
    EXPECT_EQ(Iap().ProcessPurchase(EventFor(t)), svc::PurchaseProcessingResult::Complete);
    EXPECT_EQ(Coins(), 500);
}

TEST_F(PurchaseGrantTest, ReceiptsThatDoNotHoldUpGrantNothingAndAreLogged) {
    const std::pair<const char*, svc::SandboxStore::Transaction> cases[] = {
        {"signed with another key", MakeTransaction("sbx-3", kSmall, "another-key")},
        {"receipt of another transaction", MakeTransaction("sbx-4", kSmall, kKey, "sbx-999")},
        {"product the catalogue does not sell", MakeTransaction("sbx-5", "com.vexbrum.coins.gold")},
    };
    for (const auto& [what, t] : cases) {
        LeaveScenes();
        Files::WriteAtomic(SavePath(), "");  // unreadable: a first start
        Restart();
        WriteLedger({t});
        const auto errors = Logged(LogLevel::Error, [&] { StartAndSettle(); });
        EXPECT_EQ(Coins(), 0) << what;
        bool refused = false;
        for (const auto& e : errors) refused = refused || (e.find("refused") != std::string::npos && e.find(t.id) != std::string::npos);
        EXPECT_TRUE(refused) << what;
        EXPECT_EQ(StateOf(t.id), "approved") << what << ": kept with the store, not consumed";
        EXPECT_FALSE(SaveFile().contains("grantedTransactions")) << what;
    }
}

TEST_F(PurchaseGrantTest, AGrantWhoseWriteMustWaitForTheEndOfTheFrameIsNotCompletedBeforeIt) {
    StartAndSettle();
    const auto t = MakeTransaction("sbx-6", kSmall);
    GameHandler::Instance()->SavePlayerData();  // a save earlier in this frame: the next one waits
    ASSERT_TRUE(GameHandler::Instance()->PlayerData().saving);

    EXPECT_EQ(Iap().ProcessPurchase(EventFor(t)), svc::PurchaseProcessingResult::Pending)
        << "not complete while the grant is in memory only";
    EXPECT_EQ(Iap().GrantsAwaitingDisk(), 1u);
    EXPECT_FALSE(SaveFile().contains("grantedTransactions"));
    EXPECT_EQ(Iap().ProcessPurchase(EventFor(t)), svc::PurchaseProcessingResult::Pending)
        << "a repeat meanwhile grants nothing and is not completed either";
    world->RunFrames(2);
    EXPECT_EQ(SaveFile()["grantedTransactions"], nlohmann::json::array({"sbx-6"}));
    EXPECT_EQ(SaveFile()["coins"], 500);
    EXPECT_EQ(Iap().GrantsAwaitingDisk(), 0u) << "confirmed to the store once written";
    EXPECT_EQ(Iap().ProcessPurchase(EventFor(t)), svc::PurchaseProcessingResult::Complete);
    EXPECT_EQ(Coins(), 500);
}
