// The purchase layer on its own: receipt signatures, the sandbox store's settings checks and
// its books surviving a bad file.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/Application.h"
#include "engine/Files.h"
#include "services/purchase/Receipt.h"
#include "services/purchase/SandboxStore.h"
#include "support/Recorder.h"

namespace svc = vx::services;
namespace fs = std::filesystem;

// Signs a receipt's text and checks that Verify accepts that exact text, key and signature
// together, and nothing that differs in one of them.
TEST(Receipt, SignsWithHmacSha256AndRefusesAnythingChanged) {
    // RFC 4231, test case 2.
    EXPECT_EQ(svc::Receipt::Sign("Jefe", "what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    const std::string text = svc::Receipt::Make({"SandboxStore", "sbx-1", "coins", "2026-12-24T00:00:00Z"});
    const std::string sig = svc::Receipt::Sign("k", text);
    EXPECT_TRUE(svc::Receipt::Verify("k", text, sig));
    EXPECT_FALSE(svc::Receipt::Verify("other", text, sig));
    // The signature covers the bytes and not the parsed fields: one trailing space is enough to
    // break it, though the JSON would mean the same.
    EXPECT_FALSE(svc::Receipt::Verify("k", text + " ", sig));
    std::string flipped = sig;
    // Picks a digit that differs whatever the first one was, so the signature keeps its length and
    // stays valid hex. The case below covers a wrong length instead, 63 characters of 64.
    flipped[0] = flipped[0] == '0' ? '1' : '0';
    EXPECT_FALSE(svc::Receipt::Verify("k", text, flipped));
    EXPECT_FALSE(svc::Receipt::Verify("k", text, sig.substr(1)));
    EXPECT_EQ(svc::Receipt::Sign("", text), "") << "nothing is signed without a key";
    // Signing without a key gives an empty text, and recomputing it would match. Verify has to
    // refuse the empty key itself and not rely on the comparison.
    EXPECT_FALSE(svc::Receipt::Verify("", text, svc::Receipt::Sign("", text)));

    svc::Receipt::Payload p;
    ASSERT_TRUE(svc::Receipt::Parse(text, p));
    EXPECT_EQ(p.transactionId, "sbx-1");
    EXPECT_EQ(p.productId, "coins");
    // Valid JSON that lacks the other fields is refused just like text that is not JSON.
    EXPECT_FALSE(svc::Receipt::Parse(R"({"store": "SandboxStore"})", p));
    EXPECT_FALSE(svc::Receipt::Parse("not json", p));
}

TEST(SandboxStoreSettings, RefusesSettingsItCannotAnswerWith) {
    // The least that passes: a key and one product with an id, the rest left at defaults. The
    // first block proves this, so each refusal below is owed to the one change made to it.
    auto fill = [](svc::SandboxStoreSettings& s) {
        // Whole strings, not literals: GCC 12 at -O3 warns falsely (-Wrestrict) on assigning these.
        s.receiptKey = std::string("k");
        s.products.push_back({});
        s.products.back().id = std::string("a");
    };
    std::string error;
    {
        svc::SandboxStoreSettings s;
        fill(s);
        EXPECT_TRUE(s.Validate(error)) << error;
    }
    // Each row pairs a part of the expected error with the change that should cause it. The
    // duplicate row copies the existing product, and the last row tries to leave the directory
    // through the ledger's name.
    const std::pair<const char*, std::function<void(svc::SandboxStoreSettings&)>> cases[] = {
        {"unknown purchaseOutcome", [](auto& s) { s.purchaseOutcome = "Maybe"; }},
        {"unknown initialization", [](auto& s) { s.initialization = "Later"; }},
        {"receiptKey is empty", [](auto& s) { s.receiptKey.clear(); }},
        {"named twice", [](auto& s) { s.products.push_back(s.products.back()); }},
        {"has no id", [](auto& s) { s.products.back().id.clear(); }},
        {"plain file name", [](auto& s) { s.ledgerFile = "../elsewhere"; }},
    };
    for (const auto& [why, breakIt] : cases) {
        svc::SandboxStoreSettings s;
        fill(s);
        breakIt(s);
        // Emptied so that text left from the row before cannot satisfy the search below.
        error.clear();
        EXPECT_FALSE(s.Validate(error)) << why;
        EXPECT_NE(error.find(why), std::string::npos) << why << ": " << error;
    }
}

namespace {
// Counts the callbacks. Answering Complete is what lets the store carry a purchase through to
// "finished".
struct Listener : svc::StoreListener {
    int initialized = 0, bought = 0;
    void OnInitialized(svc::Store&) override { ++initialized; }
    void OnInitializeFailed(svc::InitializationFailureReason) override {}
    svc::PurchaseProcessingResult ProcessPurchase(const svc::PurchaseEvent&) override {
        ++bought;
        return svc::PurchaseProcessingResult::Complete;
    }
    void OnPurchaseFailed(const svc::Product&, svc::PurchaseFailureReason) override {}
};
}  // namespace

TEST(SandboxStore, AnUnreadableLedgerIsKeptAsideAndTheStoreStartsWithEmptyBooks) {
    const std::string dir = vx::test::MakeTempDir("vx-store");
    const std::string ledger = dir + "/SandboxStore.ledger";
    // Well-formed JSON, but with a number as the id: a ledger counts as unreadable for its content
    // too, not only for broken syntax.
    ASSERT_TRUE(vx::engine::Files::WriteAtomic(ledger, R"({"transactions": [{"id": 7}]})"));
    auto settings = std::make_shared<svc::SandboxStoreSettings>();
    settings->receiptKey = "k";
    // With no waiting times a single Update(0) is enough for each answer, and the test needs no
    // clock.
    settings->initializationSeconds = 0;
    settings->answerSeconds = 0;
    settings->products.push_back({});
    settings->products.back().id = "a";
    svc::SandboxStore store(settings, ledger);
    Listener l;
    store.Initialize({{"a", svc::ProductType::Consumable, {}}}, &l);
    // Even with zero delay Initialize does not call the listener itself, so a caller is not
    // entered again from inside its own call.
    EXPECT_EQ(l.initialized, 0) << "answers come from Update only";
    store.Update(0);
    EXPECT_EQ(l.initialized, 1);
    EXPECT_TRUE(store.Ledger().empty());
    int asideCount = 0;
    // rfind from position 0 tests whether the name starts with the prefix. One match is wanted:
    // the bad file is renamed or copied once, not lost and not set aside repeatedly.
    for (const auto& e : fs::directory_iterator(dir))
        asideCount += e.path().filename().string().rfind("SandboxStore.ledger.corrupt-", 0) == 0;
    EXPECT_EQ(asideCount, 1);

    store.InitiatePurchase("a");
    // This one Update delivers the purchase, takes the listener's answer and closes the
    // transaction.
    store.Update(0);
    EXPECT_EQ(l.bought, 1);
    ASSERT_EQ(store.Ledger().size(), 1u);
    EXPECT_EQ(store.Ledger()[0].state, "finished");
    EXPECT_TRUE(svc::Receipt::Verify("k", store.Ledger()[0].receipt, store.Ledger()[0].signature));
    std::vector<svc::SandboxStore::Transaction> onDisk;
    // Read back while the store is still alive, so the books must be written during the purchase
    // and not when the store is destroyed. The file that was unreadable now parses.
    ASSERT_TRUE(svc::SandboxStore::ReadLedger(ledger, onDisk, nullptr));
    EXPECT_EQ(onDisk.size(), 1u);
    fs::remove_all(dir);
}
