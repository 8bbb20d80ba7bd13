#pragma once
// Runs the project's binaries as a user would, for end-to-end tests.

#include <string>
#include <vector>

namespace vx::test {

struct ProcessResult {
    int exitCode = -1;      // -1: killed after the time-out or could not start
    std::string output;     // stdout and stderr together
};

// The build folder holding the binaries (VX_BINARY_DIR from CTest's environment, else the
// folder the tests were built in).
std::string BinaryDir();

// Runs `program` (a path, or a name in BinaryDir()) with `args`, waits at most `timeoutSeconds`.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         double timeoutSeconds = 60);

// A process left running in the background until Stop() or destruction (SIGTERM, then SIGKILL).
class BackgroundProcess {
public:
    BackgroundProcess(const std::string& program, const std::vector<std::string>& args);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;
    bool running();
    // Sends SIGTERM and waits; returns the exit code (-1 when it had to be killed).
    int Stop(double timeoutSeconds = 10);
    // Everything it printed so far.
    std::string Output();
    // Waits until its output holds `text`; false after the time-out.
    bool WaitForOutput(const std::string& text, double timeoutSeconds = 10);
    int pid() const { return pid_; }

private:
    int pid_ = -1;
    std::string logPath_;
    int exitCode_ = -1;
    bool reaped_ = false;
};

std::string ReadFile(const std::string& path);

}  // namespace vx::test
