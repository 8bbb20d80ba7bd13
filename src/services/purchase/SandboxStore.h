#pragma once
// SandboxStore: a Store that answers like a real one without money: products and outcomes
// come from SandboxStoreSettings, every bought product carries a fresh transaction id and a
// receipt signed with the settings' key.
//
// Its books (the ledger file in the data folder, written atomically) outlive the game, as a
// real store's do: a transaction is written there as "approved" before the game hears of it,
// and as "finished" once the game answers Complete or confirms it. Every approved, unfinished
// transaction is delivered again after the next Initialize; a "deferred" one (a Pending
// outcome) is approved when its wait ends, or at the next start if the game closed first.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/purchase/SandboxStoreSettings.h"
#include "services/purchase/Store.h"

namespace vx::services {

class SandboxStore : public Store {
public:
    // `settings` must have passed Validate. `ledgerPath`: the store's books.
    SandboxStore(std::shared_ptr<const SandboxStoreSettings> settings, std::string ledgerPath);

    void Initialize(const std::vector<ProductDefinition>& definitions, StoreListener* listener) override;
    const std::vector<Product>& Products() const override { return products_; }
    const Product* FindProduct(const std::string& id) const override;
    void InitiatePurchase(const std::string& productId) override;
    void ConfirmPendingPurchase(const std::string& transactionID) override;
    void Update(double now) override;
    void Shutdown() override;

    struct Transaction {
        std::string id;
        std::string productId;
        std::string state;  // "deferred", "approved", "finished"
        std::string receipt;
        std::string signature;
    };
    // Asks the player for the outcome of a purchase when the settings say "Ask": called at
    // InitiatePurchase with the product and a function to call once with "Success", "Pending",
    // "Failed" or "Cancelled". Without a chooser "Ask" answers Success.
    using OutcomeChooser =
        std::function<void(const Product& product, std::function<void(const std::string& outcome)> answer)>;
    void SetOutcomeChooser(OutcomeChooser chooser) { chooser_ = std::move(chooser); }

    // The books as they are now (tests, tools).
    const std::vector<Transaction>& Ledger() const { return ledger_; }
    // Reads a ledger file; false with `error` when it exists and cannot be read.
    static bool ReadLedger(const std::string& path, std::vector<Transaction>& out, std::string* error);

private:
    struct Answer {
        enum class Kind { Initialized, InitFailed, Bought, Failed, Approve } kind;
        double at = 0;
        std::string productId;
        std::string transactionID;
        PurchaseFailureReason reason = PurchaseFailureReason::Unknown;
        InitializationFailureReason initReason = InitializationFailureReason::NoProductsAvailable;
        bool pending = false;  // Bought: deferred until approved
    };
    void ScheduleOutcome(const std::string& productId, const std::string& outcome, double delay);
    void Schedule(Answer a, double delay);
    void Deliver(const Answer& a);
    void DeliverBought(const std::string& transactionID);
    Transaction* FindTransaction(const std::string& id);
    Transaction NewTransaction(const std::string& productId, const char* state);
    bool WriteLedger();

    std::shared_ptr<const SandboxStoreSettings> settings_;
    std::string ledgerPath_;
    StoreListener* listener_ = nullptr;
    std::vector<Product> products_;
    std::vector<Transaction> ledger_;
    std::deque<Answer> answers_;  // in the order they fall due
    double now_ = 0;
    bool initialized_ = false;
    OutcomeChooser chooser_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // chooser answers check it
};

}  // namespace vx::services
