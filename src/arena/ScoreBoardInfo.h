#pragma once
// ScoreBoardInfo: one row of the scoreboard (a name and a score text). A row is in use while
// its object is active.

#include <string>

#include "engine/Component.h"

namespace vx::engine {
class Text;
}

namespace Vexbrum {

class ScoreBoardInfo : public vx::engine::Component {
    VX_TYPE(ScoreBoardInfo, vx::engine::Component)
public:
    vx::engine::Ref<vx::engine::Text> playerName;
    vx::engine::Ref<vx::engine::Text> playerScore;

    void SetName(const std::string& name);
    void SetScore(int score);
    bool IsActive() const;
    void SetActive(bool active);
    static void Describe(vx::engine::Describer<ScoreBoardInfo>& d);
};

}  // namespace Vexbrum
