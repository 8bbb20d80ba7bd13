/*
 * Builds, reads and signs the text of a purchase receipt. Make turns a Payload into JSON text,
 * Sign computes a keyed hash over that text, and Verify signs again and compares; Parse reads the
 * fields back but checks no signature. The signature covers bytes, so the text must be kept
 * exactly as Make returned it.
 */
#include "services/purchase/Receipt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <nlohmann/json.hpp>

namespace vx::services::Receipt {

std::string Make(const Payload& p) {
    nlohmann::ordered_json j;
    j["store"] = p.store;
    j["transactionId"] = p.transactionId;
    j["productId"] = p.productId;
    j["purchaseTime"] = p.purchaseTime;
    return j.dump();
}

// Broken JSON comes back as a discarded value instead of an exception. Fields are filled one by
// one: if productId is missing, store and transactionId have already been overwritten when this
// returns false.
bool Parse(const std::string& text, Payload& out, std::string* error) {
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    auto member = [&](const char* name, std::string& field) {
        const auto it = j.find(name);
        if (it == j.end() || !it->is_string()) return false;
        field = it->get<std::string>();
        return true;
    };
    if (j.is_discarded() || !j.is_object() || !member("store", out.store) ||
        !member("transactionId", out.transactionId) || !member("productId", out.productId) ||
        !member("purchaseTime", out.purchaseTime)) {
        if (error) *error = "not a receipt object (store, transactionId, productId, purchaseTime)";
        return false;
    }
    return true;
}

std::string Sign(const std::string& key, const std::string& text) {
    if (key.empty()) return {};
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
              text.size(), mac, &len))
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(len * 2);
    // High four bits first: the byte 0xAF becomes "af", and the 32 bytes of a SHA-256 hash become
    // 64 characters.
    for (unsigned int i = 0; i < len; ++i) {
        hex.push_back(kHex[mac[i] >> 4]);
        hex.push_back(kHex[mac[i] & 15]);
    }
    return hex;
}

bool Verify(const std::string& key, const std::string& text, const std::string& signature) {
    const std::string expected = Sign(key, text);
    // Without the empty check, an empty signature would match the empty result Sign gives when it
    // fails. The compare below reads the same number of bytes from both strings, so their lengths
    // must agree.
    if (expected.empty() || signature.size() != expected.size()) return false;
    return CRYPTO_memcmp(expected.data(), signature.data(), expected.size()) == 0;
}

}  // namespace vx::services::Receipt
