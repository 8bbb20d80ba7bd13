#pragma once
// The shop scene on the game's real assets, with a fresh shell and data folder: enter it with
// a balance, press its buttons by path, read its labels, the save file and the dialogs shown.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ShellFixture.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "shop/Notification.h"

namespace vx::test {

class ShopFixture : public ShellFixture {
protected:
    static constexpr const char* kCarShop = "Canvas/Pages/Strip/CarShop";
    static constexpr const char* kCarousel = "Canvas/Pages/Strip/CarShop/Carousel";
    static constexpr const char* kCoinStore = "Canvas/Pages/Strip/CoinStore";

    // Creates the shell (the save file is written at once), sets the balance, saves, loads "Shop".
    void EnterShop(int coins) {
        Vexbrum::GameHandler* shell = Vexbrum::GameHandler::Instance();
        ASSERT_NE(shell, nullptr);
        shell->PlayerData().SetCoins(coins);
        shell->SavePlayerData();
        ASSERT_TRUE(world->LoadSceneNow("Shop"));
        world->RunFrames(2);
    }
    // Destroys the scenes' objects with their callbacks (the world itself ends without them), so
    // no component of this run stays a listener of the process-wide hub.
    void LeaveScenes() {
        if (!world) return;
        for (engine::Scene* scene : world->LoadedScenes())
            for (engine::GameObject* go : scene->GetRootGameObjects()) world->Destroy(go);
        world->RunFrames(1);
    }
    void TearDown() override {
        LeaveScenes();
        ShellFixture::TearDown();
    }
    void Restart() {
        LeaveScenes();
        ShellFixture::Restart();
    }
    void Click(const std::string& path) {
        engine::GameObject* go = world->Find(path);
        ASSERT_NE(go, nullptr) << path;
        engine::Button* b = go->GetComponent<engine::Button>();
        ASSERT_NE(b, nullptr) << path;
        b->OnPointerClick();
        world->RunFrames(1);
    }
    engine::Text* TextAt(const std::string& path) {
        engine::GameObject* go = world->Find(path);
        return go ? go->GetComponent<engine::Text>() : nullptr;
    }
    std::string Label(const std::string& path) {
        engine::Text* t = TextAt(path);
        return t ? t->text : "<no text at " + path + ">";
    }
    nlohmann::json SaveFile() { return nlohmann::json::parse(ReadFile(SavePath())); }
    // Title and message of every Notification or Confirmation alive, oldest first.
    std::vector<std::pair<std::string, std::string>> Dialogs() {
        std::vector<std::pair<std::string, std::string>> out;
        for (Vexbrum::Notification* n : world->FindObjectsOfType<Vexbrum::Notification>())
            out.emplace_back(n->titleText ? n->titleText->text : "", n->messageText ? n->messageText->text : "");
        return out;
    }
    void CloseDialogs() {
        for (Vexbrum::Notification* n : world->FindObjectsOfType<Vexbrum::Notification>()) n->Hide();
        world->RunFrames(1);
    }
};

}  // namespace vx::test
