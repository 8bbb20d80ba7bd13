/*
 * Starts child processes with their output sent to a log file, waits for them within a time limit
 * and turns their wait status into an exit code. RunProcess does this in one call and reads the
 * log back, while BackgroundProcess keeps the child for polling, signalling and stopping. The
 * system reports a child's end only once, so BackgroundProcess sends its waits through Reap, which
 * remembers the result.
 */
#include "support/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace vx::test {

namespace {
// A bare name is looked up in BinaryDir() only; PATH is not searched.
std::string Resolve(const std::string& program) {
    return program.find('/') == std::string::npos ? BinaryDir() + "/" + program : program;
}

// Returns -1 when the fork fails. A program that cannot be executed still yields a pid and shows
// up later as exit code 127.
int Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& logPath) {
    const std::string path = Resolve(program);
    std::vector<std::string> all{path};
    all.insert(all.end(), args.begin(), args.end());
    // Built before the fork: the child of a process with threads may only make async-signal-safe calls.
    std::vector<char*> argv;
    // These pointers lead into the strings of `all`, which must not change from here on.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Both streams share one file offset, so their output interleaves instead of overwriting.
        // If the log cannot be opened, the child keeps its parent's streams.
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(fd);
        }
        const int in = ::open("/dev/null", O_RDONLY);
        if (in >= 0) {
            ::dup2(in, 0);
            ::close(in);
        }
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

// Waits at most `timeoutSeconds` for `pid` to end; true with its wait status once it has.
bool WaitPid(int pid, double timeoutSeconds, int& status) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    // Looks at least once, so a time-out of 0 polls.
    do {
        // WNOHANG makes waitpid return 0 while the child still runs.
        if (::waitpid(pid, &status, WNOHANG) == pid) return true;
        if (timeoutSeconds <= 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
}  // namespace

std::string BinaryDir() {
    // A variable that is set but empty counts as unset.
    if (const char* d = std::getenv("VX_BINARY_DIR"); d && *d) return d;
    return VX_BINARY_DIR;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string MakeTempDir(const std::string& prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    char* made = ::mkdtemp(tmpl.data());
    return made ? std::string(made) : std::string();
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, double timeoutSeconds) {
    const std::string dir = MakeTempDir("vx-proc");
    const std::string log = dir + "/output.txt";
    ProcessResult r;
    const int pid = Spawn(program, args, log);
    if (pid < 0) return r;
    int status = 0;
    if (WaitPid(pid, timeoutSeconds, status)) {
        r.exitCode = ExitCodeOf(status);
    } else {
        ::kill(pid, SIGKILL);
        // Collects the killed child, so that it does not stay a zombie and has stopped writing
        // before the log is read.
        WaitPid(pid, 5, status);
        r.exitCode = -1;
    }
    r.output = ReadFile(log);
    ::unlink(log.c_str());
    ::rmdir(dir.c_str());
    return r;
}

BackgroundProcess::BackgroundProcess(const std::string& program, const std::vector<std::string>& args,
                                     const std::string& logPath)
    : logPath_(logPath) {
    if (logPath_.empty()) {
        tempDir_ = MakeTempDir("vx-bg");
        logPath_ = tempDir_ + "/output.txt";
    }
    pid_ = Spawn(program, args, logPath_);
}

BackgroundProcess::~BackgroundProcess() {
    // The child must have ended before its log folder is removed.
    Stop();
    if (!tempDir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(tempDir_, ec);
    }
}

// True also for a process that never started, so waiting on it returns at once. After collection
// the system may give the pid to another process, so reaped_ keeps it from being used again.
bool BackgroundProcess::Reap(double timeoutSeconds) {
    if (reaped_ || pid_ < 0) return true;
    int status = 0;
    if (!WaitPid(pid_, timeoutSeconds, status)) return false;
    reaped_ = true;
    exitCode_ = ExitCodeOf(status);
    endSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return true;
}

bool BackgroundProcess::running() { return pid_ > 0 && !Reap(0); }

bool BackgroundProcess::WaitExit(double timeoutSeconds) { return Reap(timeoutSeconds); }

bool BackgroundProcess::Signal(int sig) {
    // A child that has ended but is not yet collected would still accept a signal, so running()
    // collects it first.
    if (!running()) return false;
    return ::kill(pid_, sig) == 0;
}

int BackgroundProcess::Stop(double timeoutSeconds) {
    if (!running()) return exitCode_;
    ::kill(pid_, SIGTERM);
    if (!Reap(timeoutSeconds)) {
        ::kill(pid_, SIGKILL);
        Reap(5);
        // A forced stop reports -1 even if the child managed to exit just before SIGKILL.
        exitCode_ = -1;
    }
    return exitCode_;
}

std::string BackgroundProcess::Output() { return ReadFile(logPath_); }

bool BackgroundProcess::WaitForOutput(const std::string& text, double timeoutSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < end) {
        if (Output().find(text) != std::string::npos) return true;
        // Reads once more, because the text may have been written between the first read and the
        // end of the process.
        if (!running()) return Output().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace vx::test
