#pragma once
// Runs the project's binaries as a user would, for end-to-end tests and the tools under bench/.
// Needs neither GoogleTest nor the engine.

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
// Its stdout and stderr go to one file: `logPath` when given (created or emptied, and left in
// place afterwards), else a temporary file removed with this object. Its stdin is /dev/null.
class BackgroundProcess {
public:
    BackgroundProcess(const std::string& program, const std::vector<std::string>& args,
                      const std::string& logPath = "");
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;
    // False when it could not be forked.
    bool started() const { return pid_ > 0; }
    bool running();
    // Sends SIGTERM and waits; returns the exit code (-1 when it had to be killed).
    int Stop(double timeoutSeconds = 10);
    // Sends `sig` while it runs; false once it has ended.
    bool Signal(int sig);
    // Waits at most `timeoutSeconds` for it to end by itself; true once it has.
    bool WaitExit(double timeoutSeconds);
    // How it ended: its exit code (-1 while it runs, or when a signal ended it), and the
    // signal that ended it (0 while it runs or when it exited).
    int exitCode() const { return exitCode_; }
    int endSignal() const { return endSignal_; }
    // Everything it printed so far.
    std::string Output();
    // Waits until its output holds `text`; false after the time-out.
    bool WaitForOutput(const std::string& text, double timeoutSeconds = 10);
    int pid() const { return pid_; }
    const std::string& logPath() const { return logPath_; }

private:
    bool Reap(double timeoutSeconds);

    int pid_ = -1;
    std::string logPath_;
    std::string tempDir_;   // the folder of a temporary log, removed with this object
    int exitCode_ = -1;
    int endSignal_ = 0;
    bool reaped_ = false;
};

std::string ReadFile(const std::string& path);

// Makes a new empty folder under the system's temporary folder; "" when it cannot.
std::string MakeTempDir(const std::string& prefix);

}  // namespace vx::test
