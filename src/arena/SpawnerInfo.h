#pragma once
// SpawnerInfo: one car the spawner can create: the car id (as the shop and the preferences
// name it) and its template (whose name is the resource name used for network creation).

#include <memory>
#include <string>

#include "engine/FieldCodec.h"

namespace vx::engine {
class Template;
}

namespace Vexbrum {

struct SpawnerInfo {
    VX_RECORD(SpawnerInfo)
public:
    std::string ID;
    std::shared_ptr<const vx::engine::Template> carTemplate;
    static void Describe(vx::engine::Describer<SpawnerInfo>& d);
};

}  // namespace Vexbrum
