/*
 * Turns a component's fields into a build configuration and has the current world's navigation
 * mesh built from it. Start and outside callers both go through Rebuild, which takes a fresh
 * configuration from ToConfig, so a field changed later has no effect until the next Rebuild.
 * Destroying the component clears the world's mesh.
 */
#include "engine/nav/NavMeshSettings.h"

#include "engine/GameObject.h"
#include "engine/Layers.h"
#include "engine/Log.h"

namespace vx::engine {

VX_REGISTER(NavMeshSettings)

void NavMeshSettings::Describe(Describer<NavMeshSettings>& d) {
    d.Field("cellSize", &NavMeshSettings::cellSize).Range(0.02, 5);
    d.Field("cellHeight", &NavMeshSettings::cellHeight).Range(0.01, 5);
    d.Field("agentRadius", &NavMeshSettings::agentRadius).Range(0, 20);
    d.Field("agentHeight", &NavMeshSettings::agentHeight).Range(0.05, 50);
    d.Field("agentMaxClimb", &NavMeshSettings::agentMaxClimb).Range(0, 20);
    d.Field("agentMaxSlope", &NavMeshSettings::agentMaxSlope).Range(0, 89);
    d.Field("minRegionArea", &NavMeshSettings::minRegionArea).Min(0);
    d.Field("walkableLayers", &NavMeshSettings::walkableLayers);
    d.Field("ignoredLayers", &NavMeshSettings::ignoredLayers);
    d.Method("Rebuild", &NavMeshSettings::Rebuild);
}

NavMeshConfig NavMeshSettings::ToConfig() const {
    NavMeshConfig c;
    c.cellSize = cellSize;
    c.cellHeight = cellHeight;
    c.agentRadius = agentRadius;
    c.agentHeight = agentHeight;
    c.agentMaxClimb = agentMaxClimb;
    c.agentMaxSlope = agentMaxSlope;
    c.minRegionArea = minRegionArea;
    // Each known name sets the bit of its layer number, so layers 3 and 5 give 8 + 32 = 40; a
    // repeated name changes nothing.
    auto mask = [this](const std::vector<std::string>& names) {
        std::uint32_t m = 0;
        for (const std::string& n : names) {
            const int layer = Layers::NameToLayer(n);
            if (layer < 0) Debug::LogError("NavMeshSettings on '" + GetName() + "': no layer is named '" + n + "'");
            else m |= 1u << layer;
        }
        return m;
    };
    // An empty list leaves the configuration's own default in place, whereas a list of only
    // unknown names yields 0.
    if (!walkableLayers.empty()) c.walkableLayers = mask(walkableLayers);
    c.ignoredLayers = mask(ignoredLayers);
    return c;
}

bool NavMeshSettings::Rebuild() {
    NavMesh& mesh = NavMesh::Of(World::Current());
    const bool ok = mesh.Build(ToConfig());
    if (ok)
        Debug::Log("Navigation mesh: " + std::to_string(mesh.polygonCount()) + " polygons in " +
                   std::to_string(static_cast<int>(mesh.lastBuildMilliseconds() + 0.5)) + " ms");
    return ok;
}

void NavMeshSettings::Start() { Rebuild(); }

void NavMeshSettings::OnDestroy() {
    // Either lookup may give null, and then there is nothing to clear.
    if (World* w = World::TryCurrent())
        if (auto* mesh = w->GetSystem<NavMesh>()) mesh->Clear();
}

}  // namespace vx::engine
