#pragma once
// Lasting files: every write goes to a temporary file in the same folder, is flushed to the
// disk, then renamed over the old one, so a crash leaves the old or the new file, never half.

#include <cstddef>
#include <string>

namespace vx::engine::Files {

// Returns false with `error` set; the old file is then untouched.
bool WriteAtomic(const std::string& path, const std::string& content, std::string* error = nullptr);
// Above any real save, preference store or script by far: a bigger file is refused unread.
inline constexpr std::size_t MaxReadBytes = 4u << 20;
// false when the file is missing, unreadable or larger than `maxBytes`; `error` is empty when
// it is just missing.
bool ReadText(const std::string& path, std::string& out, std::string* error = nullptr,
              std::size_t maxBytes = MaxReadBytes);
bool Exists(const std::string& path);
// Renames an unreadable file to NAME.corrupt-<UTC time> beside it; returns the new path or "".
std::string KeepAside(const std::string& path);
// Creates the folder and its parents; false with `error` when it cannot.
bool EnsureDir(const std::string& dir, std::string* error = nullptr);
// EnsureDir, and the folder can take new files; false with a one-line `error` otherwise.
bool EnsureWritableDir(const std::string& dir, std::string* error = nullptr);
// Removes WriteAtomic's temporaries (NAME.tmp-<pid>) in `dir` left by processes that no longer
// run (killed while writing); one whose process still runs may still be written, and stays.
// Returns how many were removed.
int RemoveStaleTemporaries(const std::string& dir);

}  // namespace vx::engine::Files
