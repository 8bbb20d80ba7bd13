#pragma once
// A fresh data folder, preference store and shell for each test, on the game's real assets.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/GameHandler.h"
#include "engine/Application.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "engine/audio/AudioManager.h"
#include "support/Recorder.h"

namespace vx::test {

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir = MakeTempDir("vx-shell");
        UseDataDir(dir);
        engine::Resources::SetAssetsDir(VX_ASSETS_DIR);
        engine::Application::ClearQuit();
        engine::AudioManager::Get().Reset();
        Vexbrum::GameHandler::ResetClassState();
        world = std::make_unique<engine::World>();
    }
    void TearDown() override {
        world.reset();
        Vexbrum::GameHandler::ResetClassState();
        engine::Application::ClearQuit();
        engine::Resources::Clear();
        std::filesystem::remove_all(dir);
    }
    // A new run of the game on the same data folder: a fresh world, store and shell.
    void Restart() {
        engine::Prefs::Flush();
        world.reset();
        Vexbrum::GameHandler::ResetClassState();
        engine::AudioManager::Get().Reset();
        UseDataDir(dir);
        world = std::make_unique<engine::World>();
    }
    void UseDataDir(const std::string& d) {
        engine::Application::SetPersistentDataPath(d);
        engine::Prefs::Load(d);
        engine::Resources::Clear();  // the save record asset computes its path when loaded
    }
    std::string SavePath() const { return dir + "/VexSave.sav"; }
    std::string ReadFile(const std::string& path) const {
        std::string s;
        engine::Files::ReadText(path, s);
        return s;
    }
    std::vector<std::string> Logged(engine::LogLevel level, const std::function<void()>& f) {
        std::vector<std::string> out;
        const int id = engine::LogSetup::AddListener([&](engine::LogLevel l, std::string_view m) {
            if (l == level) out.emplace_back(m);
        });
        f();
        engine::LogSetup::RemoveListener(id);
        return out;
    }

    std::string dir;
    std::unique_ptr<engine::World> world;
};

}  // namespace vx::test
