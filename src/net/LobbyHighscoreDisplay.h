#pragma once
// LobbyHighscoreDisplay: the lobby's top score, from the save record when it is created,
// without the fraction (987.6 shows as 987).

#include <cstdint>

#include "engine/Component.h"
#include "engine/ui/Text.h"

namespace Vexbrum {

class LobbyHighscoreDisplay : public vx::engine::Component {
    VX_TYPE(LobbyHighscoreDisplay, vx::engine::Component)
public:
    vx::engine::Ref<vx::engine::Text> highscoreText;  // may be absent

    void Awake() override;
    void SetHighscoreText(int32_t score);
    // The score as a 32-bit int: the fraction dropped, out-of-range values held at the limits,
    // a value that is not a number read as 0.
    static int32_t ToDisplayedScore(double score);
    static void Describe(vx::engine::Describer<LobbyHighscoreDisplay>& d);
};

}  // namespace Vexbrum
