#include "engine/JsonError.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace vx::engine {

namespace {
constexpr std::size_t kMaxReason = 160;
constexpr std::size_t kBefore = 24, kAfter = 8;

// Printable ASCII as it is, everything else as \xNN, so the excerpt is one short line.
std::string Excerpt(std::string_view text, std::size_t at) {
    const std::size_t from = at > kBefore ? at - kBefore : 0;
    const std::size_t to = std::min(text.size(), at + kAfter);
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}
}  // namespace

std::string DescribeJsonError(const std::exception& e, std::string_view text) {
    std::string reason = e.what();
    const auto* parse = dynamic_cast<const nlohmann::json::parse_error*>(&e);
    if (!parse) {
        if (reason.size() > kMaxReason) reason = reason.substr(0, kMaxReason) + "...";
        return reason;
    }
    // "[json.exception.parse_error.101] parse error at line L, column C: syntax error while
    // parsing value - invalid literal; last read: '<the whole token>'": keep the kind of error.
    if (const auto cut = reason.find("; last read:"); cut != std::string::npos) reason.resize(cut);
    if (const auto colon = reason.find(": syntax error"); colon != std::string::npos) reason.erase(0, colon + 2);
    if (reason.size() > kMaxReason) reason = reason.substr(0, kMaxReason) + "...";
    // parse.byte counts from 1 and points at the last byte read.
    const std::size_t at = std::min<std::size_t>(parse->byte > 0 ? parse->byte - 1 : 0, text.size());
    const std::string_view before = text.substr(0, at);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const auto lastNewline = before.rfind('\n');
    const std::size_t column = lastNewline == std::string_view::npos ? at + 1 : at - lastNewline;
    return reason + " at line " + std::to_string(line) + ", column " + std::to_string(column) + " (byte " +
           std::to_string(at + 1) + ") near '" + Excerpt(text, at) + "'";
}

}  // namespace vx::engine
