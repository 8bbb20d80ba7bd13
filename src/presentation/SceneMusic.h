#pragma once
// SceneMusic: the music of a scene. When the scene starts it plays its playlist (adding it to the
// audio manager with its tracks first if the manager has none of that name), unless that playlist
// already plays, so screens that share a playlist keep the music going across scene changes.

#include <string>
#include <vector>

#include "engine/Component.h"

namespace Vexbrum {

class SceneMusic : public vx::engine::Component {
    VX_TYPE(SceneMusic, vx::engine::Component)
public:
    std::string playlist;
    std::vector<std::string> tracks;

    void Start() override;

    static void Describe(vx::engine::Describer<SceneMusic>& d);
};

}  // namespace Vexbrum
