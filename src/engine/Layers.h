#pragma once
// Layers: the 32 named layers of scene objects. Names come from assets/layers.json
// ({"layers": {"8": "Ground", ...}}) on top of the built-in ones (0 Default, 1 TransparentFX,
// 2 Ignore Raycast, 4 Water, 5 UI).

#include <cstdint>
#include <string>

namespace vx::engine {

namespace Layers {
// -1 when no layer has the name.
int NameToLayer(const std::string& name);
// Empty when the layer has no name.
std::string LayerToName(int layer);
// A bit mask of the named layers; unknown names are ignored.
std::uint32_t GetMask(std::initializer_list<const char*> names);
void SetName(int layer, const std::string& name);
// Reads <assets>/layers.json once the assets folder is known; missing file = built-ins only.
void LoadFromAssets();
}  // namespace Layers

}  // namespace vx::engine
