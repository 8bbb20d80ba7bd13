/*
 * Carries the nickname between the preferences and the input field. Start fills the field from the
 * stored value; a press of play saves the text and passes it on to the event's listeners.
 */
#include "net/LobbyInputController.h"

#include "app/PlayerPrefKeys.h"
#include "engine/Log.h"
#include "engine/Prefs.h"

namespace Vexbrum {

namespace Prefs = vx::engine::Prefs;

VX_REGISTER(LobbyInputController)

void LobbyInputController::Describe(vx::engine::Describer<LobbyInputController>& d) {
    d.Field("inputField", &LobbyInputController::inputField);
    d.Field("onJoinGameButtonPressed", &LobbyInputController::onJoinGameButtonPressed);
    d.Method("OnJoinGameButtonPressed", &LobbyInputController::OnJoinGameButtonPressed);
}

void LobbyInputController::Start() {
    // SetText raises the field's own onValueChanged if the stored nickname differs from its
    // current text.
    if (vx::engine::InputField* field = inputField.Get())
        field->SetText(Prefs::GetString(PlayerPrefKeys::NicknameInputFieldPreferenceKey, ""));
}

void LobbyInputController::OnJoinGameButtonPressed() {
    vx::engine::InputField* field = inputField.Get();
    if (!field) {
        vx::engine::Debug::LogError("[" + GetName() + "] LobbyInputController has no nickname field");
        return;
    }
    const std::string text = field->text;
    // An empty field leaves the earlier stored nickname in place, though the event still carries
    // the empty text.
    if (!text.empty()) Prefs::SetString(PlayerPrefKeys::NicknameInputFieldPreferenceKey, text);
    onJoinGameButtonPressed.Invoke(text);
}

}  // namespace Vexbrum
