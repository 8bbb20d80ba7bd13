#include "support/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/Recorder.h"

namespace vx::test {

namespace {
std::string Resolve(const std::string& program) {
    return program.find('/') == std::string::npos ? BinaryDir() + "/" + program : program;
}

int Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& logPath) {
    const std::string path = Resolve(program);
    std::vector<std::string> all{path};
    all.insert(all.end(), args.begin(), args.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(fd);
        }
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

bool WaitPid(int pid, double timeoutSeconds, int& code) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    // Looks at least once, so a time-out of 0 polls.
    do {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        }
        if (timeoutSeconds <= 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}
}  // namespace

std::string BinaryDir() {
    if (const char* d = std::getenv("VX_BINARY_DIR"); d && *d) return d;
    return VX_BINARY_DIR;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, double timeoutSeconds) {
    const std::string dir = MakeTempDir("vx-proc");
    const std::string log = dir + "/output.txt";
    ProcessResult r;
    const int pid = Spawn(program, args, log);
    if (pid < 0) return r;
    if (!WaitPid(pid, timeoutSeconds, r.exitCode)) {
        ::kill(pid, SIGKILL);
        int ignored;
        WaitPid(pid, 5, ignored);
        r.exitCode = -1;
    }
    r.output = ReadFile(log);
    ::unlink(log.c_str());
    ::rmdir(dir.c_str());
    return r;
}

BackgroundProcess::BackgroundProcess(const std::string& program, const std::vector<std::string>& args)
    : logPath_(MakeTempDir("vx-bg") + "/output.txt") {
    pid_ = Spawn(program, args, logPath_);
}

BackgroundProcess::~BackgroundProcess() { Stop(); }

bool BackgroundProcess::running() {
    if (reaped_ || pid_ < 0) return false;
    int code;
    if (WaitPid(pid_, 0, code)) {
        reaped_ = true;
        exitCode_ = code;
        return false;
    }
    return true;
}

int BackgroundProcess::Stop(double timeoutSeconds) {
    if (pid_ < 0 || reaped_) return exitCode_;
    ::kill(pid_, SIGTERM);
    if (!WaitPid(pid_, timeoutSeconds, exitCode_)) {
        ::kill(pid_, SIGKILL);
        int ignored;
        WaitPid(pid_, 5, ignored);
        exitCode_ = -1;
    }
    reaped_ = true;
    return exitCode_;
}

std::string BackgroundProcess::Output() { return ReadFile(logPath_); }

bool BackgroundProcess::WaitForOutput(const std::string& text, double timeoutSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < end) {
        if (Output().find(text) != std::string::npos) return true;
        if (!running()) return Output().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace vx::test
