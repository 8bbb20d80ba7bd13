// The child-process helper the end-to-end tests and the soak tool run the binaries with:
// where a child's output goes, and how its end is told apart (exit code or signal).
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <memory>

#include "support/Process.h"

namespace fs = std::filesystem;
using vx::test::BackgroundProcess;

namespace {
const std::string kShell = "/bin/sh";
}  // namespace

TEST(BackgroundProcess, KilledChildReportsTheSignalAndKeepsItsGivenLog) {
    const std::string dir = vx::test::MakeTempDir("vx-bgtest");
    const std::string log = dir + "/child.log";
    {
        BackgroundProcess p(kShell, {"-c", "echo up; echo oops >&2; exec sleep 30"}, log);
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.WaitForOutput("oops", 10)) << p.Output();
        EXPECT_FALSE(p.WaitExit(0));
        EXPECT_EQ(p.endSignal(), 0);
        EXPECT_TRUE(p.Signal(SIGKILL));
        ASSERT_TRUE(p.WaitExit(10));
        EXPECT_FALSE(p.running());
        EXPECT_EQ(p.endSignal(), SIGKILL);
        EXPECT_EQ(p.exitCode(), -1);
        EXPECT_FALSE(p.Signal(SIGTERM)) << "an ended child takes no more signals";
        EXPECT_EQ(p.Stop(), -1);
    }
    EXPECT_EQ(vx::test::ReadFile(log), "up\noops\n") << "the log given stays after the process object";
    fs::remove_all(dir);
}

TEST(BackgroundProcess, ChildEndingOnItsOwnReportsItsExitCodeAndItsTemporaryLogGoes) {
    std::string log;
    {
        // The trap runs between two short sleeps, so the child ends soon after the signal.
        BackgroundProcess p(kShell, {"-c", "trap 'echo got; exit 5' USR1; echo ready; while :; do sleep 0.05; done"});
        log = p.logPath();
        ASSERT_TRUE(p.WaitForOutput("ready", 10)) << p.Output();
        ASSERT_TRUE(p.Signal(SIGUSR1));
        ASSERT_TRUE(p.WaitExit(10)) << p.Output();
        EXPECT_EQ(p.exitCode(), 5);
        EXPECT_EQ(p.endSignal(), 0);
        EXPECT_EQ(p.Output(), "ready\ngot\n");
        EXPECT_EQ(p.Stop(), 5) << "stopping an ended child reports how it ended";
    }
    EXPECT_FALSE(fs::exists(log));
    EXPECT_FALSE(fs::exists(fs::path(log).parent_path()));
}
