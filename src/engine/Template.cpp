/*
 * Registers Template, whose code is otherwise all inline, with the type table.
 */
#include "engine/Template.h"

#include "engine/FieldCodec.h"

namespace vx::engine {
VX_REGISTER(Template)
}
