#pragma once
// LobbyInputController: the lobby's nickname field. At Start it shows the stored nickname
// (or nothing); the play button calls OnJoinGameButtonPressed, which stores a non-empty
// nickname and raises onJoinGameButtonPressed with the field's text, empty or not.

#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/ui/InputField.h"

namespace Vexbrum {

class LobbyInputController : public vx::engine::Component {
    VX_TYPE(LobbyInputController, vx::engine::Component)
public:
    vx::engine::Ref<vx::engine::InputField> inputField;
    vx::engine::Event<std::string> onJoinGameButtonPressed;

    void Start() override;
    void OnJoinGameButtonPressed();
    static void Describe(vx::engine::Describer<LobbyInputController>& d);
};

}  // namespace Vexbrum
