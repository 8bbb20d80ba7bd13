#pragma once
// NavMeshSettings: a scene's request for a navigation mesh, with its build settings (see
// NavMeshConfig for what each means). When the scene's first frame starts, the world's
// NavMesh is built from the static colliders of the loaded scenes; when the component goes
// (its scene is unloaded), the mesh goes with it. Layers are given by name.
//
//   {"type": "NavMeshSettings", "agentRadius": 0.9, "walkableLayers": ["Ground", "Garage"],
//    "ignoredLayers": ["Player"]}

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/nav/NavMesh.h"

namespace vx::engine {

class NavMeshSettings : public Component {
    VX_TYPE(NavMeshSettings, Component)
public:
    float cellSize = NavMeshConfig{}.cellSize;
    float cellHeight = NavMeshConfig{}.cellHeight;
    float agentRadius = NavMeshConfig{}.agentRadius;
    float agentHeight = NavMeshConfig{}.agentHeight;
    float agentMaxClimb = NavMeshConfig{}.agentMaxClimb;
    float agentMaxSlope = NavMeshConfig{}.agentMaxSlope;
    float minRegionArea = NavMeshConfig{}.minRegionArea;
    std::vector<std::string> walkableLayers;  // empty: every layer
    std::vector<std::string> ignoredLayers;

    // The settings as a build configuration; a layer name no layer has is an error (logged)
    // and counts as no layer.
    NavMeshConfig ToConfig() const;
    // Builds the world's mesh now with these settings.
    bool Rebuild();

    void Start() override;
    void OnDestroy() override;

    static void Describe(Describer<NavMeshSettings>& d);
};

}  // namespace vx::engine
