// The lobby scene as a player uses it: nickname, play, the way into "Game" behind the loading
// screen with room messages held until the arena exists, and what the lobby shows on failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "app/PlayerPrefKeys.h"
#include "app/ShellFixture.h"
#include "engine/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptPlayer.h"
#include "engine/ui/Text.h"
#include "net/LobbyHighscoreDisplay.h"
#include "net/LobbyInputController.h"
#include "net/LobbyManager.h"
#include "support/NetProbe.h"
#include "net/NetworkMessageDispatcher.h"
#include "shop/Notification.h"

using namespace vx;
using namespace vx::room;

namespace {

// Each test picks its transport (offline mode, or the port of a server it runs itself), calls
// EnterLobby, then starts a join through the lobby component or scripted input. Nothing moves on
// until the world is stepped, so results are awaited with RunUntil under a time limit, and a few
// frames are added where something must be shown not to happen.
class LobbyTest : public test::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // Set through a static call, so a test does not depend on the network of the machine it
        // runs on. A test that needs another answer replaces the probe before it enters the lobby.
        engine::Application::SetReachabilityProbe([] { return engine::NetworkReachability::ReachableViaLocalAreaNetwork; });
    }
    void TearDown() override {
        // An empty function takes the probe out again, so it does not carry over into later tests.
        engine::Application::SetReachabilityProbe({});
        ShellFixture::TearDown();
    }
    // ASSERT macros need a function returning void, so the component found is handed over in the
    // lobby member instead of being returned.
    void EnterLobby() {
        ASSERT_TRUE(world->LoadSceneNow("Lobby"));
        world->RunFrames(2);
        lobby = world->FindObjectOfType<Vexbrum::LobbyManager>();
        ASSERT_NE(lobby, nullptr);
    }
    void Script(const std::string& json) { engine::InputSystem::Get().AddSource(engine::ScriptPlayer::FromJson(json)); }
    // Gives an empty string when no scene is active, so conditions polled during a scene change
    // can compare names without a null check.
    std::string ActiveScene() const { return world->GetActiveScene() ? world->GetActiveScene()->name() : ""; }
    // Relies on Find returning null for an element that is not on display: the play button must be
    // missing during an attempt and found again after a failed one.
    bool Shown(const char* path) const { return world->Find(path) != nullptr; }
    // The notification dialog on screen as (title, message); empty texts when none is shown.
    std::pair<std::string, std::string> Dialog() const {
        auto* dialog = world->FindObjectOfType<Vexbrum::Notification>();
        if (!dialog) return {};
        return {dialog->titleText->text, dialog->messageText->text};
    }
    Vexbrum::LobbyManager* lobby = nullptr;
};

// Follows one join from typed nickname to loaded arena. The event is sent while the queue is held,
// and the scene noted by its handler shows when it was delivered.
TEST_F(LobbyTest, PlayJoinsARoomAndLoadsTheArenaWithMessagesHeldUntilItExists) {
    // Stored before the lobby loads, because the nickname field is expected to come up with it.
    engine::Prefs::SetString(Vexbrum::PlayerPrefKeys::NicknameInputFieldPreferenceKey, "Old");
    Network::SetOfflineMode(true);  // connected at once: nothing is joined before play
    EnterLobby();
    // Leaves time for an unwanted automatic join to show itself before the check that no room was
    // entered.
    world->RunFrames(5);
    EXPECT_FALSE(Network::InRoom());
    EXPECT_EQ(world->Find("Canvas/NicknameField")->GetComponent<engine::InputField>()->text, "Old");

    // A relay event sent as soon as the room is joined must wait for the arena.
    std::string heardIn;
    int key = 0;
    // Notes the scene active at the moment of delivery, so one string answers both whether the
    // event came and where.
    VexScripts::Networking::NetworkMessageCallback handler(&key, [&](const VexScripts::Networking::NetworkMessage&) {
        heardIn = ActiveScene();
    });
    VexScripts::Networking::NetworkMessageDispatcher::AddNetworkEventListener("Lobby.Early", handler);
    test::NetProbe* probe = world->CreateGameObject("Probe")->AddComponent<test::NetProbe>();
    // The probe has to survive the change from "Lobby" to "Game", as its list of events is
    // compared only after the arena has loaded.
    engine::DontDestroyOnLoad(&probe->gameObject());

    // Script times count on the world's clock, which has already advanced, so both are offsets
    // from now. With t = 2 the name is typed at 2.1 and the button clicked at 2.3, and the click
    // finds the new name in the field.
    const double t = world->time;
    Script(R"([{"at": )" + std::to_string(t + 0.1) + R"(, "type": ["Lobby/NicknameField", "Ann"]},
               {"at": )" + std::to_string(t + 0.3) + R"(, "click": "Lobby/PlayButton"}])");
    ASSERT_TRUE(world->RunUntil([&] { return Network::InRoom(); }, 5));
    EXPECT_EQ(engine::Prefs::GetString(Vexbrum::PlayerPrefKeys::NicknameInputFieldPreferenceKey), "Ann");
    EXPECT_EQ(Network::GetLocalPlayer().nickname, "Ann");
    EXPECT_TRUE(lobby->isConnecting);
    EXPECT_TRUE(Shown("Canvas/ConnectingIndicator"));
    EXPECT_FALSE(Shown("Canvas/PlayButton"));
    EXPECT_FALSE(Network::IsMessageQueueRunning()) << "held from the join on";
    // The first flag sends the event to everyone, the sender included. Offline there is no other
    // player, so without it the handler would hear nothing.
    VexScripts::Networking::NetworkMessageDispatcher::SendNetworkEvent("Lobby.Early", true, false);

    ASSERT_TRUE(world->RunUntil([&] { return ActiveScene() == "Game"; }, 10));
    EXPECT_TRUE(heardIn.empty()) << "nothing is delivered before the arena has loaded";
    ASSERT_TRUE(world->RunUntil([&] { return !heardIn.empty(); }, 5));
    EXPECT_EQ(heardIn, "Game");
    EXPECT_TRUE(Network::IsMessageQueueRunning());
    // The arena's match manager sets the player's "score" as soon as it exists.
    EXPECT_EQ(probe->events, (std::vector<std::string>{"joined", "props Ann"}));
    // The handler refers to locals of this test, so it must be off the dispatcher before they go
    // out of scope.
    VexScripts::Networking::NetworkMessageDispatcher::RemoveNetworkEventListener("Lobby.Early", handler);
    Network::SetOfflineMode(false);
}

TEST_F(LobbyTest, WithoutAServerToReachTheLobbyOnlySaysSo) {
    engine::Application::SetReachabilityProbe([] { return engine::NetworkReachability::NotReachable; });
    EnterLobby();
    int connects = 0;
    // Counts attempts that get as far as connecting. It must stay at 0, since the reachability
    // check ends the attempt before that.
    lobby->onPlayConnect.AddListener([&] { ++connects; });
    lobby->JoinGame("Ann");
    world->RunFrames(2);
    EXPECT_EQ(Dialog(), std::make_pair(std::string("Failed!"), std::string("No Internet Connection detected..")));
    EXPECT_EQ(connects, 0);
    EXPECT_FALSE(lobby->isConnecting);
    EXPECT_FALSE(Network::IsConnecting() || Network::IsConnected());
}

TEST_F(LobbyTest, AnEmptyNicknameIsUsedButNotStoredAndTheTopScoreDropsItsFraction) {
    engine::Prefs::SetString(Vexbrum::PlayerPrefKeys::NicknameInputFieldPreferenceKey, "Old");
    // Set before the lobby loads, as the score text is read right after entering. 987.6 must show
    // as "987", where rounding would give "988".
    Vexbrum::GameHandler::Instance()->PlayerData().SetTopScore(987.6);
    Network::SetOfflineMode(true);
    EnterLobby();
    EXPECT_EQ(world->Find("Canvas/HighscoreText")->GetComponent<engine::Text>()->text, "987");
    auto* input = world->FindObjectOfType<Vexbrum::LobbyInputController>();
    input->inputField->SetText("");
    input->OnJoinGameButtonPressed();
    EXPECT_EQ(engine::Prefs::GetString(Vexbrum::PlayerPrefKeys::NicknameInputFieldPreferenceKey), "Old");
    EXPECT_EQ(Network::GetNickname(), "");
    EXPECT_TRUE(lobby->isConnecting);
    // The fraction is cut towards zero, so -3.9 gives -3 and not -4. 1e12 does not fit an int32_t
    // and stops at its maximum, and NaN gives 0; a plain cast of either would be undefined
    // behaviour.
    const std::vector<std::pair<double, int32_t>> scores = {
        {987.6, 987}, {-3.9, -3}, {1e12, 2147483647}, {std::nan(""), 0}};
    for (auto [in, out] : scores) EXPECT_EQ(Vexbrum::LobbyHighscoreDisplay::ToDisplayedScore(in), out) << in;
    Network::SetOfflineMode(false);
}

TEST_F(LobbyTest, OnARoomServerTheFirstPlayerCreatesARoomOfEight) {
    test::LoopbackServer server;
    ASSERT_TRUE(server.started);
    Network::SetServerAddress("127.0.0.1", server.Port());
    EnterLobby();
    lobby->JoinGame("Ann");
    ASSERT_TRUE(world->RunUntil([&] { return Network::InRoom(); }, 5));
    EXPECT_EQ(NetworkSystem::Get().GetRoomCapacity(), 8);
    EXPECT_TRUE(Network::IsMasterClient()) << "no open room: this peer created one";
    ASSERT_TRUE(world->RunUntil([&] { return ActiveScene() == "Game"; }, 10));
}

TEST_F(LobbyTest, AConnectionThatFailsEndsTheAttemptAndPlayCanBePressedAgain) {
    // Declared outside the block so that the number outlives the server, which is destroyed at the
    // closing brace before the lobby tries to connect.
    uint16_t port = 0;
    {
        test::LoopbackServer gone;  // a port on which nothing listens any more
        port = gone.Port();
    }
    Network::SetServerAddress("127.0.0.1", port);
    EnterLobby();
    int failed = 0;
    lobby->onPlayFailed.AddListener([&] { ++failed; });
    lobby->JoinGame("Ann");
    // Checked with no frame run since JoinGame, so the indicator has to come on within the call
    // itself.
    EXPECT_TRUE(Shown("Canvas/ConnectingIndicator"));
    ASSERT_TRUE(world->RunUntil([&] { return failed > 0; }, 10));
    EXPECT_FALSE(lobby->isConnecting);
    EXPECT_TRUE(Shown("Canvas/PlayButton"));
    EXPECT_FALSE(Shown("Canvas/ConnectingIndicator"));
    EXPECT_EQ(ActiveScene(), "Lobby");
}

TEST_F(LobbyTest, AServerThatTurnsThePlayerAwaySaysWhyAndPlayCanBePressedAgain) {
    room::RoomServerConfig config = test::LoopbackServer::Config();
    config.maxPeers = 1;
    room::RoomServer server(config);
    ASSERT_TRUE(server.StartThread());
    room::RoomClient occupant;  // takes the one place
    room::RoomClientSettings s;
    s.port = server.GetPort();
    // The occupant reports the same game version as the lobby, so the two differ only in who comes
    // first.
    s.gameVersion = Vexbrum::LobbyManager::GameVersion();
    ASSERT_TRUE(occupant.Connect(s));
    // This client does not belong to the world, so it has to be serviced by hand. The sleep gives
    // the server's thread time to answer, and the limit of 5000 turns makes a failed connection
    // end in the assertion below instead of a hang.
    for (int i = 0; i < 5000 && !occupant.IsConnected(); ++i) {
        occupant.Service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(occupant.IsConnected());

    Network::SetServerAddress("127.0.0.1", server.GetPort());
    EnterLobby();
    int failed = 0;
    lobby->onPlayFailed.AddListener([&] { ++failed; });
    lobby->JoinGame("Ann");
    ASSERT_TRUE(world->RunUntil([&] {
        // Keeps the occupant's connection served while the lobby tries, so that the only place
        // stays taken.
        occupant.Service();
        return failed > 0;
    }, 10));
    world->RunFrames(2);
    EXPECT_EQ(Dialog(), std::make_pair(std::string("Failed!"), std::string("The game server is full. Please try again in a moment.")));
    EXPECT_FALSE(lobby->isConnecting);
    EXPECT_TRUE(Shown("Canvas/PlayButton"));
    occupant.Disconnect();
    server.Stop();
}

TEST_F(LobbyTest, AServerThatRefusesTheJoinSaysWhyOnceAndPlayCanBePressedAgain) {
    room::RoomServerConfig config = test::LoopbackServer::Config();
    config.flood.burstJoins = 0;  // every room entry over the budget
    room::RoomServer server(config);
    ASSERT_TRUE(server.StartThread());
    Network::SetServerAddress("127.0.0.1", server.GetPort());
    EnterLobby();
    int failed = 0;
    lobby->onPlayFailed.AddListener([&] { ++failed; });
    // Collects the warnings logged while the lambda runs. A failed ASSERT inside it leaves only
    // the lambda, so the checks below still run.
    std::vector<std::string> warnings = Logged(engine::LogLevel::Warning, [&] {
        lobby->JoinGame("Ann");
        ASSERT_TRUE(world->RunUntil([&] { return failed > 0; }, 10));
        // Gives a second failure or a repeated warning time to appear before both are counted.
        world->RunFrames(5);
    });
    EXPECT_EQ(Dialog(), std::make_pair(std::string("Failed!"), std::string("Too many attempts to join a match. Please wait a moment and try again.")));
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(lobby->isConnecting);
    EXPECT_TRUE(Shown("Canvas/PlayButton"));
    EXPECT_FALSE(Network::InRoom());
    EXPECT_TRUE(Network::IsConnected()) << "a refused join keeps the connection";
    // Logged once, and no room creation asked of a server that refuses the player itself.
    const auto refusals = std::count_if(warnings.begin(), warnings.end(), [](const std::string& w) {
        // Either word counts, so a refused join followed by a failed room creation would give 2.
        return w.find("refused") != std::string::npos || w.find("failed") != std::string::npos;
    });
    EXPECT_EQ(refusals, 1) << ::testing::PrintToString(warnings);
    server.Stop();
}

}  // namespace

TEST_F(LobbyTest, ARoomSceneThatDoesNotExistIsNotLoaded) {
    Network::SetOfflineMode(true);
    EnterLobby();
    std::vector<std::string> errors = Logged(engine::LogLevel::Error, [&] {
        // The name is turned down before any loading starts. The ten frames would bring out a load
        // that was merely put off, and the message queue must still be running afterwards, or the
        // lobby would stay deaf to room events.
        Vexbrum::GameHandler::Instance()->LoadNetworkScene("NoSuchArena", true);
        world->RunFrames(10);
    });
    EXPECT_EQ(errors.size(), 1u) << "the hook's own report, and no failed load after it";
    EXPECT_EQ(world->Find("LoadingCanvas"), nullptr) << "no loading screen for a scene that is not there";
    EXPECT_EQ(ActiveScene(), "Lobby");
    EXPECT_TRUE(Network::IsMessageQueueRunning());
    Network::SetOfflineMode(false);
}
