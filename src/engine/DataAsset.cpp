/*
 * Registers DataAsset, whose two virtual hooks are inline and empty.
 */
#include "engine/DataAsset.h"

namespace vx::engine {
VX_REGISTER(DataAsset)
}
