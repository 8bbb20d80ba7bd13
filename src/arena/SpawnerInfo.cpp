/*
 * Registers the spawner's car record and describes its two fields to the engine by name.
 */
#include "arena/SpawnerInfo.h"

#include "engine/Template.h"

namespace Vexbrum {

VX_REGISTER(SpawnerInfo)

void SpawnerInfo::Describe(vx::engine::Describer<SpawnerInfo>& d) {
    d.Field("ID", &SpawnerInfo::ID);
    d.Field("carTemplate", &SpawnerInfo::carTemplate);
}

}  // namespace Vexbrum
