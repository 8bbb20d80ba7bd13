/*
 * Registers NetProbe, which the test templates name as a component type.
 */
#include "support/NetProbe.h"

namespace vx::test {
VX_REGISTER(NetProbe)
}
