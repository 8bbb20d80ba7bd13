// The log: a line is cut at 4096 bytes, on a character boundary, saying how much was left out.
#include <gtest/gtest.h>

#include <string>

#include "engine/Log.h"
#include "support/LogCapture.h"

using namespace vx::engine;

TEST(Log, AVeryLongLineIsCutOnACharacterBoundary) {
    // 4095 ASCII bytes, then two-byte characters: byte 4096 is in the middle of one.
    std::string message = std::string(4095, 'a');
    for (int i = 0; i < 1000; ++i) message += "é";
    vx::test::LogCapture log;
    Debug::LogError(message);
    ASSERT_EQ(log.Errors().size(), 1u);
    const std::string line = log.Errors()[0];
    EXPECT_EQ(line, std::string(4095, 'a') + " ... (" + std::to_string(message.size() - 4095) + " more bytes)");
    Debug::LogError("short");
    EXPECT_EQ(log.Errors().back(), "short");
}
