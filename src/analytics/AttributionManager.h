#pragma once
// AttributionManager: starts the install-attribution service once per run. It lives on the
// shell's object; Init runs when the component starts, with the developer key of its settings
// (the shell template's field, "Hq2LmT8vWd4NcRy7PbK3Xe" by default), debug mode off and the
// application's bundle identifier. A key that is not 22 letters and digits is logged and the
// service is not started. The manager is the receiver of the service's callbacks and only
// logs them: the game acts on none.

#include <memory>
#include <string>

#include "app/DefaultKeys.h"
#include "engine/Component.h"
#include "services/attribution/Attribution.h"

namespace Vexbrum {

class AttributionManager : public vx::engine::Component {
    VX_TYPE(AttributionManager, vx::engine::Component)
public:
    static constexpr const char* kReceiverName = "AttributionManager";

    std::string devKey = DefaultKeys::AttributionKey;
    bool isDebug = false;

    // False when the service could not be started (logged).
    bool Init();
    bool Started() const { return service_ != nullptr; }
    vx::services::Attribution* Service() const { return service_.get(); }

    void Start() override;
    void Update() override;

    static void Describe(vx::engine::Describer<AttributionManager>& d);

private:
    std::unique_ptr<vx::services::Attribution> service_;
};

}  // namespace Vexbrum
