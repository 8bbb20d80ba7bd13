#pragma once
// GameDisplayController: the match display of the local player's score and coins. Its two
// operations take the arguments of the match manager's events onUpdatePlayerScore and
// onUpdatePlayerCoins, to which the scene binds them.

#include "engine/Component.h"

namespace vx::engine {
class Text;
}

namespace Vexbrum {

class GameDisplayController : public vx::engine::Component {
    VX_TYPE(GameDisplayController, vx::engine::Component)
public:
    vx::engine::Ref<vx::engine::Text> coinDisplay;   // optional
    vx::engine::Ref<vx::engine::Text> scoreDisplay;  // optional

    void UpdateScore(int score);
    void UpdateCoins(int coins);
    static void Describe(vx::engine::Describer<GameDisplayController>& d);
};

}  // namespace Vexbrum
