/*
 * Gives tests a call log shared by the whole process, the fields and methods a Recorder exposes by
 * name, and a temporary assets folder that replaces the engine's own while a TempAssets lives.
 */
#include "support/Recorder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/Resources.h"

namespace vx::test {

// Entries outlast a test, so clear the log before counting.
std::vector<std::string>& CallLog() {
    static std::vector<std::string> log;
    return log;
}

VX_REGISTER(Recorder)

void Recorder::Describe(engine::Describer<Recorder>& d) {
    d.Field("label", &Recorder::label);
    d.Field("value", &Recorder::value).Range(0, 100);
    d.Field("other", &Recorder::other);
    d.Method("Ping", &Recorder::Ping);
    d.Method("SetValue", &Recorder::SetValue);
}

// previous_ must be read before the switch, for the destructor to restore.
TempAssets::TempAssets() : dir_(MakeTempDir("vx-assets")), previous_(engine::Resources::AssetsDir()) {
    engine::Resources::SetAssetsDir(dir_);
}

TempAssets::~TempAssets() {
    engine::Resources::SetAssetsDir(previous_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void TempAssets::Write(const std::string& relative, const std::string& text) {
    const auto path = std::filesystem::path(dir_) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

}  // namespace vx::test
