/*
 * Reads and changes the music and sound switches held in the application shell's preference
 * record, and raises display events with what is stored. A request from a switch enters through
 * SetMusicStatus or SetSoundsStatus, which store it with the plain setter and then read the value
 * back for the event. The shell is looked up anew for each operation; without one, reads fall back
 * to "on" and changes are dropped.
 */
#include "app/SettingsManager.h"

#include "app/GameHandler.h"
#include "app/Scenes.h"
#include "engine/Log.h"

namespace Vexbrum {

using namespace vx::engine;

VX_REGISTER(SettingsManager)

void SettingsManager::Describe(Describer<SettingsManager>& d) {
    d.Field("onUpdateMusicStatusDisplay", &SettingsManager::onUpdateMusicStatusDisplay);
    d.Field("onUpdateSoundsStatusDisplay", &SettingsManager::onUpdateSoundsStatusDisplay);
    d.Method("SetMusicStatus", &SettingsManager::SetMusicStatus);
    d.Method("SetSoundsStatus", &SettingsManager::SetSoundsStatus);
    d.Method("InitializeDisplay", &SettingsManager::InitializeDisplay);
    d.Method("Reset", &SettingsManager::Reset);
    d.Method("OnLeaveSettings", &SettingsManager::OnLeaveSettings);
    d.Method("QuitGame", &SettingsManager::QuitGame);
}

namespace {
// Warns on each lookup that fails, so a single SetMusicStatus without a shell logs twice: once in
// SetMusic and once in Music.
GameHandler* Shell() {
    GameHandler* shell = GameHandler::Instance();
    if (!shell) Debug::LogWarning("settings: no application shell (the application is quitting)");
    return shell;
}
}  // namespace

bool SettingsManager::Music() const {
    GameHandler* shell = Shell();
    return shell ? shell->preference.bgm : true;
}

bool SettingsManager::Sounds() const {
    GameHandler* shell = Shell();
    return shell ? shell->preference.sfx : true;
}

void SettingsManager::SetMusic(bool on) {
    GameHandler* shell = Shell();
    // InitializeDisplay passes the stored value back in and stops here, so showing the scene
    // raises the display events without saving anything.
    if (!shell || shell->preference.bgm == on) return;
    shell->preference.bgm = on;
    shell->preference.ApplySoundPreference();
    shell->SavePreferences();
}

void SettingsManager::SetSounds(bool on) {
    GameHandler* shell = Shell();
    if (!shell || shell->preference.sfx == on) return;
    shell->preference.sfx = on;
    shell->preference.ApplySoundPreference();
    shell->SavePreferences();
}

void SettingsManager::SetMusicStatus(bool on) {
    SetMusic(on);
    // The event carries the value read back, not `on`: if no shell took a request for false, the
    // switch is shown as true again.
    onUpdateMusicStatusDisplay.Invoke(Music());
}

void SettingsManager::SetSoundsStatus(bool on) {
    SetSounds(on);
    onUpdateSoundsStatusDisplay.Invoke(Sounds());
}

void SettingsManager::InitializeDisplay() {
    SetMusicStatus(Music());
    SetSoundsStatus(Sounds());
}

void SettingsManager::Reset() {
    GameHandler* shell = Shell();
    if (!shell) return;
    // The switches on screen and the audio keep their state until they are next applied (the
    // next start or the next change): the reset changes what is stored only.
    shell->PlayerData().Reset(*this);
    shell->preference.Reset();
}

void SettingsManager::OnLeaveSettings() {
    if (GameHandler* shell = Shell()) shell->LoadScene(Scenes::Lobby, false);
}

void SettingsManager::QuitGame() {
    if (GameHandler* shell = Shell()) shell->QuitGame();
}

}  // namespace Vexbrum
