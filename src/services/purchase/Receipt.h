#pragma once
// Receipt: the signed proof of one purchase. The store writes the receipt as a JSON object
//   {"store": "SandboxStore", "transactionId": "...", "productId": "...", "purchaseTime": "<UTC>"}
// and signs its exact text with HMAC-SHA256 under a key from its settings (OpenSSL libcrypto);
// the signature travels beside it as lower-case hex. Whoever holds the key (the game here, a
// server later) checks both before granting anything.

#include <string>

namespace vx::services::Receipt {

struct Payload {
    std::string store;
    std::string transactionId;
    std::string productId;
    std::string purchaseTime;
};

std::string Make(const Payload& p);
// False with `error` when the text is not a receipt object with those members.
bool Parse(const std::string& text, Payload& out, std::string* error = nullptr);

// Lower-case hex HMAC-SHA256 of `text`; empty when the key is empty (nothing is signed
// without a configured key).
std::string Sign(const std::string& key, const std::string& text);
// True when `signature` is the signature of `text` under `key` (constant-time compare);
// always false for an empty key.
bool Verify(const std::string& key, const std::string& text, const std::string& signature);

}  // namespace vx::services::Receipt
