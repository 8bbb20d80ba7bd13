#include "ContactLog.h"

namespace vx::test {
VX_REGISTER(ContactLog)
}  // namespace vx::test
