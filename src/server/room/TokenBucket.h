#pragma once
// A token bucket: `rate` tokens per second up to `burst`; Take fails once it runs dry. A take
// that fails costs nothing, so a refused request does not push the next one further off.

#include <algorithm>

namespace vx::room {

class TokenBucket {
public:
    TokenBucket() = default;
    TokenBucket(double rate, double burst, double nowSeconds) : rate_(rate), burst_(burst), tokens_(burst), last_(nowSeconds) {}

    bool Take(double amount, double nowSeconds) {
        tokens_ = std::min(burst_, tokens_ + (nowSeconds - last_) * rate_);
        last_ = nowSeconds;
        if (tokens_ < amount) return false;
        tokens_ -= amount;
        return true;
    }

private:
    double rate_ = 0;
    double burst_ = 0;
    double tokens_ = 0;
    double last_ = 0;
};

}  // namespace vx::room
