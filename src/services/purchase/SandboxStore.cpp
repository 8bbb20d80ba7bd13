/*
 * Plays the part of a purchase service by queueing answers and delivering them later from Update.
 * Initialize loads the ledger, matches the wanted products with the settings and queues its
 * answer; InitiatePurchase queues an outcome through ScheduleOutcome, or lets the chooser do so.
 * Update hands due answers to Deliver, which saves a changed transaction state before
 * DeliverBought shows the purchase to the listener. A transaction moves from deferred to approved
 * to finished, or starts as approved. Initialize must come first, and Update must keep running for
 * answers to arrive.
 */
#include "services/purchase/SandboxStore.h"

#include <chrono>
#include <ctime>
#include <random>

#include <nlohmann/json.hpp>

#include "engine/Files.h"
#include "engine/Log.h"
#include "services/purchase/Receipt.h"
#include "services/UtcTime.h"

namespace vx::services {

namespace Debug = vx::engine::Debug;
namespace Files = vx::engine::Files;

namespace {
// Two 64-bit random words give 16 hex digits each, so an id is "sbx-" plus 32 digits, 36
// characters in all. Digits are taken from the low end: a word ending in 2a adds "a" first, then
// "2". The generator is static and seeded once per run.
std::string NewTransactionId() {
    static std::mt19937_64 rng{std::random_device{}() ^
                               static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id = "sbx-";
    for (int w = 0; w < 2; ++w) {
        std::uint64_t v = rng();
        for (int i = 0; i < 16; ++i, v >>= 4) id.push_back(kHex[v & 15]);
    }
    return id;
}

// The rest of the store compares against these three words, so an entry with another state would
// never be approved, delivered or finished; ReadLedger refuses it instead.
bool KnownState(const std::string& s) { return s == "deferred" || s == "approved" || s == "finished"; }
}  // namespace

SandboxStore::SandboxStore(std::shared_ptr<const SandboxStoreSettings> settings, std::string ledgerPath)
    : settings_(std::move(settings)), ledgerPath_(std::move(ledgerPath)) {}

// A missing file counts as an empty ledger and returns true. On a malformed entry the ones before
// it stay in `out`, so a caller that gets false must not use the list as it stands.
bool SandboxStore::ReadLedger(const std::string& path, std::vector<Transaction>& out, std::string* error) {
    out.clear();
    std::string text, readError;
    if (!Files::ReadText(path, text, &readError)) {
        if (readError.empty()) return true;  // no books yet
        if (error) *error = readError;
        return false;
    }
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("transactions") || !j["transactions"].is_array()) {
        if (error) *error = "not a ledger object with a \"transactions\" array";
        return false;
    }
    for (const auto& t : j["transactions"]) {
        Transaction tx;
        auto member = [&](const char* name, std::string& field) {
            // The type is checked before get, which would throw on a member that is not a string.
            if (!t.is_object() || !t.contains(name) || !t[name].is_string()) return false;
            field = t[name].get<std::string>();
            return true;
        };
        if (!member("id", tx.id) || !member("productId", tx.productId) || !member("state", tx.state) ||
            !member("receipt", tx.receipt) || !member("signature", tx.signature) || !KnownState(tx.state)) {
            // The number counts the entries accepted so far, so it is zero-based: a fault in the
            // third entry reads "transaction 2 is malformed".
            if (error) *error = "transaction " + std::to_string(out.size()) + " is malformed";
            return false;
        }
        out.push_back(std::move(tx));
    }
    return true;
}

// Rewrites the whole ledger, not just the changed entry. The receipt is stored as a JSON string,
// not as a nested object, so its signed text comes back unchanged.
bool SandboxStore::WriteLedger() {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Transaction& t : ledger_)
        list.push_back({{"id", t.id}, {"productId", t.productId}, {"state", t.state}, {"receipt", t.receipt},
                        {"signature", t.signature}});
    nlohmann::ordered_json j;
    j["transactions"] = std::move(list);
    std::string error;
    if (!Files::WriteAtomic(ledgerPath_, j.dump(1), &error)) {
        Debug::LogError("sandbox store: cannot write its ledger " + ledgerPath_ + ": " + error);
        return false;
    }
    return true;
}

void SandboxStore::Initialize(const std::vector<ProductDefinition>& definitions, StoreListener* listener) {
    listener_ = listener;
    // Calling Initialize again drops answers still queued from before, and purchases are refused
    // until the new Initialized answer has been delivered.
    initialized_ = false;
    answers_.clear();
    std::string error;
    if (!ReadLedger(ledgerPath_, ledger_, &error)) {
        // This comes before the ledger is used again because the next WriteLedger replaces the
        // file at this path. The clear below also drops entries read before the fault.
        const std::string aside = Files::KeepAside(ledgerPath_);
        Debug::LogError("sandbox store: cannot read its ledger " + ledgerPath_ + ": " + error + "; kept aside as " +
                        aside + ", the store starts with empty books");
        ledger_.clear();
    }
    products_.clear();
    // Walking the definitions on the outside keeps the catalogue order. A definition with no
    // matching sandbox product is left out, so FindProduct returns null for it.
    for (const ProductDefinition& def : definitions) {
        for (const SandboxProduct& sp : settings_->products) {
            if (sp.id != def.id) continue;
            Product p;
            p.definition = def;
            p.storeSpecificId = sp.id;
            p.availableToPurchase = sp.available;
            p.metadata = {sp.title, sp.description, sp.priceString, sp.price, sp.currencyCode};
            products_.push_back(std::move(p));
            break;
        }
    }
    Answer a{};
    const std::string& init = settings_->initialization;
    bool anyAvailable = false;
    for (const Product& p : products_) anyAvailable = anyAvailable || p.availableToPurchase;
    // "Success" needs at least one available product. With none, the last branch below reports
    // NoProductsAvailable even though the setting says "Success".
    if (init == "Success" && anyAvailable) {
        a.kind = Answer::Kind::Initialized;
    } else {
        a.kind = Answer::Kind::InitFailed;
        a.initReason = init == "PurchasingUnavailable" ? InitializationFailureReason::PurchasingUnavailable
                       : init == "AppNotKnown"         ? InitializationFailureReason::AppNotKnown
                                                       : InitializationFailureReason::NoProductsAvailable;
    }
    Schedule(a, settings_->initializationSeconds);
}

// The pointer goes into products_, which Initialize rebuilds, so do not keep it across that call.
const Product* SandboxStore::FindProduct(const std::string& id) const {
    for (const Product& p : products_)
        if (p.definition.id == id) return &p;
    return nullptr;
}

void SandboxStore::InitiatePurchase(const std::string& productId) {
    Answer a{};
    a.productId = productId;
    const Product* p = FindProduct(productId);
    // Tested before the product, so an unknown id before initialization gives
    // PurchasingUnavailable, not ProductUnavailable. A delay of 0 still goes through the queue:
    // the listener hears of it from Update, not from inside this call.
    if (!initialized_) {
        a.kind = Answer::Kind::Failed;
        a.reason = PurchaseFailureReason::PurchasingUnavailable;
        Schedule(a, 0);
        return;
    }
    if (!p || !p->availableToPurchase) {
        a.kind = Answer::Kind::Failed;
        a.reason = PurchaseFailureReason::ProductUnavailable;
        Schedule(a, 0);
        return;
    }
    if (settings_->purchaseOutcome == "Ask" && chooser_) {
        // The answer comes when the player picks it; this store may be gone by then.
        std::weak_ptr<bool> alive = alive_;
        chooser_(*p, [this, alive, productId](const std::string& outcome) {
            // The flag dies with the store, so it must be checked before `this` is used. No delay
            // is added, since the player has already taken time to choose.
            if (alive.lock()) ScheduleOutcome(productId, outcome, 0);
        });
        return;
    }
    ScheduleOutcome(productId, settings_->purchaseOutcome == "Ask" ? "Success" : settings_->purchaseOutcome,
                    settings_->answerSeconds);
}

// Maps an outcome word to an answer: "Cancelled" gives UserCancelled, "Failed" gives
// PaymentDeclined, and a word not listed here gives Unknown.
void SandboxStore::ScheduleOutcome(const std::string& productId, const std::string& outcome, double delay) {
    Answer a{};
    a.productId = productId;
    if (outcome == "Success" || outcome == "Pending") {
        // The transaction is made when the answer falls due.
        a.kind = Answer::Kind::Bought;
        a.pending = outcome == "Pending";
    } else {
        a.kind = Answer::Kind::Failed;
        a.reason = outcome == "Cancelled" ? PurchaseFailureReason::UserCancelled
                   : outcome == "Failed"  ? PurchaseFailureReason::PaymentDeclined
                                          : PurchaseFailureReason::Unknown;
    }
    Schedule(a, delay);
}

// Only an approved transaction can be finished. An unknown id, a deferred entry or a second
// confirmation changes nothing and writes nothing.
void SandboxStore::ConfirmPendingPurchase(const std::string& transactionID) {
    Transaction* t = FindTransaction(transactionID);
    if (!t || t->state != "approved") return;
    t->state = "finished";
    WriteLedger();
}

void SandboxStore::Update(double now) {
    now_ = now;
    // The listener is tested on each round because a callback may call Shutdown. The answer is
    // copied and removed first, since a callback or Deliver may change the queue. An answer queued
    // meanwhile with no delay is delivered in this same loop.
    while (listener_ && !answers_.empty() && answers_.front().at <= now_) {
        const Answer a = answers_.front();
        answers_.pop_front();
        Deliver(a);
    }
}

void SandboxStore::Shutdown() {
    listener_ = nullptr;
    answers_.clear();
}

// Counts the delay from the time of the last Update and keeps the queue sorted. Equal times keep
// the order they were queued in: with answers at 1 and 3, a new one due at 1 goes between them.
void SandboxStore::Schedule(Answer a, double delay) {
    a.at = now_ + delay;
    auto it = answers_.begin();
    while (it != answers_.end() && it->at <= a.at) ++it;
    answers_.insert(it, std::move(a));
}

SandboxStore::Transaction* SandboxStore::FindTransaction(const std::string& id) {
    for (Transaction& t : ledger_)
        if (t.id == id) return &t;
    return nullptr;
}

// Builds the transaction but does not add it to the ledger. Receipt and signature are made once
// and stored, so a repeated delivery carries the same ones.
SandboxStore::Transaction SandboxStore::NewTransaction(const std::string& productId, const char* state) {
    Transaction t;
    t.id = NewTransactionId();
    t.productId = productId;
    t.state = state;
    t.receipt = Receipt::Make({SandboxStoreName, t.id, productId, UtcTimestamp()});
    t.signature = Receipt::Sign(settings_->receiptKey, t.receipt);
    return t;
}

void SandboxStore::Deliver(const Answer& a) {
    switch (a.kind) {
        case Answer::Kind::Initialized: {
            // Set before the callback so that the listener can start a purchase from inside
            // OnInitialized.
            initialized_ = true;
            listener_->OnInitialized(*this);
            // Purchases the game has not yet taken: bought earlier, or approved while it was closed.
            bool approvedAny = false;
            for (Transaction& t : ledger_) {
                if (t.state == "deferred") {
                    t.state = "approved";
                    approvedAny = true;
                }
            }
            if (approvedAny && !WriteLedger()) return;
            // The ids are collected first because DeliverBought calls the listener, which may
            // change the ledger during the walk.
            std::vector<std::string> due;
            for (const Transaction& t : ledger_)
                if (t.state == "approved") due.push_back(t.id);
            for (const std::string& id : due) DeliverBought(id);
            return;
        }
        case Answer::Kind::InitFailed:
            listener_->OnInitializeFailed(a.initReason);
            return;
        case Answer::Kind::Failed: {
            Product p;
            if (const Product* known = FindProduct(a.productId)) p = *known;
            else p.definition.id = p.storeSpecificId = a.productId;
            listener_->OnPurchaseFailed(p, a.reason);
            return;
        }
        case Answer::Kind::Bought: {
            const bool pending = a.pending;
            // Saved before the listener is told: if the game closes in between, the approved entry
            // is found and delivered after the next Initialize.
            ledger_.push_back(NewTransaction(a.productId, pending ? "deferred" : "approved"));
            if (!WriteLedger()) {
                // No books, no money taken.
                ledger_.pop_back();
                Product p;
                if (const Product* known = FindProduct(a.productId)) p = *known;
                listener_->OnPurchaseFailed(p, PurchaseFailureReason::Unknown);
                return;
            }
            // The listener hears nothing yet. With pendingSeconds at 10 and this answer delivered
            // at 21, the approval falls due at 31.
            if (pending) {
                Answer approve{};
                approve.kind = Answer::Kind::Approve;
                approve.transactionID = ledger_.back().id;
                Schedule(approve, settings_->pendingSeconds);
                return;
            }
            DeliverBought(ledger_.back().id);
            return;
        }
        case Answer::Kind::Approve: {
            Transaction* t = FindTransaction(a.transactionID);
            if (!t || t->state != "deferred") return;
            t->state = "approved";
            if (!WriteLedger()) {
                t->state = "deferred";  // approved again at the next start
                return;
            }
            DeliverBought(a.transactionID);
            return;
        }
    }
}

void SandboxStore::DeliverBought(const std::string& transactionID) {
    Transaction* t = FindTransaction(transactionID);
    // The state may have changed since the id was collected, for example when the listener
    // confirmed it while handling an earlier purchase.
    if (!t || t->state != "approved" || !listener_) return;
    PurchaseEvent e;
    if (const Product* known = FindProduct(t->productId)) e.product = *known;
    else e.product.definition.id = e.product.storeSpecificId = t->productId;
    e.transactionID = t->id;
    e.receipt = t->receipt;
    e.signature = t->signature;
    // A Pending result leaves the entry approved, which is what makes it come back after the next
    // Initialize.
    if (listener_->ProcessPurchase(e) == PurchaseProcessingResult::Complete) {
        // The listener may have confirmed it meanwhile; look it up again.
        Transaction* again = FindTransaction(transactionID);
        if (again && again->state == "approved") {
            again->state = "finished";
            WriteLedger();
        }
    }
}

}  // namespace vx::services
