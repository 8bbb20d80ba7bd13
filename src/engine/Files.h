#pragma once
// Lasting files: every write goes to a temporary file in the same folder, is flushed to the
// disk, then renamed over the old one, so a crash leaves the old or the new file, never half.

#include <string>

namespace vx::engine::Files {

// Returns false with `error` set; the old file is then untouched.
bool WriteAtomic(const std::string& path, const std::string& content, std::string* error = nullptr);
// false when the file is missing or unreadable; `error` is empty when it is just missing.
bool ReadText(const std::string& path, std::string& out, std::string* error = nullptr);
bool Exists(const std::string& path);
// Renames an unreadable file to NAME.corrupt-<UTC time> beside it; returns the new path or "".
std::string KeepAside(const std::string& path);
// Creates the folder and its parents; false with `error` when it cannot.
bool EnsureDir(const std::string& dir, std::string* error = nullptr);

}  // namespace vx::engine::Files
