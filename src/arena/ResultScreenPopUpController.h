#pragma once
// ResultScreenPopUpController: the result panel shown when the local player's car has been
// destroyed: "<label>: <value>" for the final and the top score, the coins as a number. Shown
// again (after a rewarded video) it rewrites the texts while the panel stays open.

#include <string>

#include "engine/Component.h"

namespace vx::engine {
class Text;
}

namespace Vexbrum {

class ResultScreenPopUpController : public vx::engine::Component {
    VX_TYPE(ResultScreenPopUpController, vx::engine::Component)
public:
    static constexpr const char* ScoreDisplayFormat = "{0}: {1}";

    vx::engine::Ref<vx::engine::Text> finalScoreDisplay;  // each optional
    vx::engine::Ref<vx::engine::Text> topScoreDisplay;
    vx::engine::Ref<vx::engine::Text> coinsDisplay;
    std::string finalScoreLabel;
    std::string topScoreLabel;
    vx::engine::Ref<vx::engine::GameObject> resultScreenGO;  // inactive until shown

    // "{0}: {1}" with the label and the value.
    static std::string Labelled(const std::string& label, int value);
    void OnShowResultScreen(int finalScore, int topScore, int coins);
    static void Describe(vx::engine::Describer<ResultScreenPopUpController>& d);
};

}  // namespace Vexbrum
