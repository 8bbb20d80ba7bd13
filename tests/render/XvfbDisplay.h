#pragma once
// XvfbDisplay: a private virtual X display for the window tests. It starts Xvfb on a free
// display number and points DISPLAY at it for this process and the binaries it runs; when
// Xvfb cannot start, `error()` says why and the tests skip with that message.

#include <string>

namespace vx::test {

class XvfbDisplay {
public:
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;
    bool ok() const { return !display_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& display() const { return display_; }

    // One display for the whole test binary, started on first use.
    static XvfbDisplay& Shared();

private:
    int pid_ = -1;
    std::string display_, error_;
};

}  // namespace vx::test

#define VX_REQUIRE_XVFB()                                                                  \
    do {                                                                                   \
        auto& xvfb_ = ::vx::test::XvfbDisplay::Shared();                                   \
        if (!xvfb_.ok()) GTEST_SKIP() << "no virtual display for window tests: " << xvfb_.error(); \
    } while (0)
