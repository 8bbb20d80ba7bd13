/*
 * Reads and writes whole files so that an interrupted write does not damage the previous content.
 * WriteAtomic builds the new content under a temporary name that carries the process id, and
 * RemoveStaleTemporaries uses that id to tell an abandoned file from one still being written.
 * ReadText separates a missing file from one that cannot be read, and KeepAside moves a bad file
 * out of the way under a new name. Failures come back as return values, with text in an optional
 * error string.
 */
#include "engine/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <signal.h>

#include "engine/Log.h"

namespace vx::engine::Files {

namespace fs = std::filesystem;

bool WriteAtomic(const std::string& path, const std::string& content, std::string* error) {
    const fs::path target(path);
    const std::string tmp = path + ".tmp-" + std::to_string(::getpid());
    // The message is built before unlink, which could overwrite errno. Removing the temporary here
    // keeps failed attempts from piling up in the folder.
    auto fail = [&](const std::string& what) {
        if (error) *error = what + " " + path + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    };
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot write");
    std::size_t done = 0;
    // write may accept fewer bytes than asked: if it takes 6 of 10, the next round sends the other
    // 4. EINTR just means a signal came first, so that call is repeated.
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return fail("cannot write");
        }
        done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // pointing at incomplete content.
    if (::fsync(fd) != 0) {
        ::close(fd);
        return fail("cannot flush");
    }
    if (::close(fd) != 0) return fail("cannot close");
    if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("cannot replace");
    // Make the rename itself durable.
    const std::string dir = target.parent_path().empty() ? "." : target.parent_path().string();
    // The new entry belongs to the folder, so the folder is flushed too. For a bare name such as
    // save.json that is the current directory. If this step fails, the result is still true, as
    // the file has already been replaced.
    if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool ReadText(const std::string& path, std::string& out, std::string* error, std::size_t maxBytes) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        // An empty error tells the caller that the file is merely absent, so text left from an
        // earlier call has to go.
        if (error) error->clear();
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // If the size cannot be determined, the check is skipped and the limit inside the read loop
    // decides.
    if (const auto size = fs::file_size(path, ec); !ec && size > maxBytes) {
        if (error)
            *error = path + " is " + std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) +
                     " such a file may hold";
        return false;
    }
    // Read at most one byte past the limit: a file that grew since the size check is refused too.
    std::string text;
    char buf[65536];
    // The last block is usually short: read then reports failure, but gcount is above zero and the
    // bytes still count. The round after that gets zero and ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<std::size_t>(in.gcount()));
        if (text.size() > maxBytes) {
            if (error) *error = path + " is more than the " + std::to_string(maxBytes) + " bytes such a file may hold";
            return false;
        }
    }
    if (in.bad()) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    // out is assigned only here, so a failed read leaves the caller's string alone.
    out = std::move(text);
    return true;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::string KeepAside(const std::string& path) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    std::string aside = path + ".corrupt-" + stamp;
    // Two files set aside within the same second would share a stamp, so -1, -2 and so on are
    // tried until a name is free.
    for (int i = 1; Exists(aside); ++i) aside = path + ".corrupt-" + stamp + "-" + std::to_string(i);
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        Debug::LogError("cannot keep " + path + " aside: " + ec.message());
        return {};
    }
    Debug::LogWarning("kept unreadable " + path + " aside as " + aside);
    return aside;
}

bool EnsureDir(const std::string& dir, std::string* error) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec && !fs::is_directory(dir)) {
        if (error) *error = "cannot create " + dir + ": " + ec.message();
        return false;
    }
    return true;
}

bool EnsureWritableDir(const std::string& dir, std::string* error) {
    if (!EnsureDir(dir, error)) return false;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        if (error) *error = dir + " is not a folder";
        return false;
    }
    // Creating an entry in a folder takes both write and search permission, hence the two flags.
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        if (error) *error = "cannot write in " + dir + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

int RemoveStaleTemporaries(const std::string& dir) {
    // At most nine digits are accepted, so the largest id, 999999999, still fits a 32-bit pid_t
    // and stol cannot overflow.
    static const std::regex temporary(R"(.+\.tmp-([0-9]{1,9}))");
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        std::smatch m;
        if (!std::regex_match(name, m, temporary) || !entry.is_regular_file(ec)) continue;
        // Signal 0 delivers nothing and just tests whether the process exists. Only ESRCH proves
        // that it is gone, so any other outcome keeps the file.
        const auto pid = static_cast<pid_t>(std::stol(m[1].str()));
        // Our own pid: WriteAtomic runs to its end in one call, so such a file is from a dead
        // process that had our pid.
        // EPERM: a process of another user runs with that pid; leave its file alone.
        if (pid != ::getpid() && (::kill(pid, 0) == 0 || errno != ESRCH)) continue;
        if (fs::remove(entry.path(), ec)) {
            Debug::LogWarning("removed " + entry.path().string() + ", left by an interrupted write");
            ++removed;
        }
    }
    return removed;
}

}  // namespace vx::engine::Files
