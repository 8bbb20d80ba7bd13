#pragma once
// Bounded descriptions of JSON errors for the log. A parser's own message quotes the whole
// token it read last, which for a damaged file can be hundreds of megabytes; this one names the
// place (line, column, byte) and a short excerpt of the text there instead.

#include <exception>
#include <string>
#include <string_view>

namespace vx::engine {

// One line of at most a few hundred characters, whatever `text` and `e` hold.
std::string DescribeJsonError(const std::exception& e, std::string_view text);

}  // namespace vx::engine
