#pragma once
// NavMesh: the navigation mesh of one World (Recast builds it, Detour answers the queries) and
// the path queries agents use. Nothing outside src/engine/nav sees Recast or Detour.
//
// Built from the static geometry of the loaded scenes: every enabled, solid collider that does
// not move with a Rigidbody. Surfaces of colliders on `walkableLayers` that are flat enough
// (`agentMaxSlope`) are walkable; every other collider only blocks, and the walkable area keeps
// `agentRadius` away from whatever blocks. Colliders on `ignoredLayers` are left out (doors
// that open, say). Triggers and bodies (cars, pickups) are never part of the mesh.
//
// A scene asks for its mesh with a NavMeshSettings component (built when the scene's first
// frame starts); an agent that finds no mesh builds one with the default settings.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/World.h"

namespace vx::engine {

// Build settings, in metres and degrees. The defaults suit car-sized agents on an arena floor.
struct NavMeshConfig {
    float cellSize = 0.2f;        // horizontal voxel size
    float cellHeight = 0.1f;      // vertical voxel size
    float agentRadius = 0.6f;     // walkable area keeps this far from obstacles
    float agentHeight = 1.5f;     // clearance needed above a walkable surface
    float agentMaxClimb = 0.4f;   // step height an agent can go up
    float agentMaxSlope = 45.0f;  // steepest walkable surface
    float minRegionArea = 4.0f;   // m^2: smaller walkable islands are dropped
    std::uint32_t walkableLayers = 0xffffffffu;
    std::uint32_t ignoredLayers = 0;
};

enum class NavMeshPathStatus {
    Complete,  // reaches the destination
    Partial,   // ends at the reachable point nearest the destination
    Invalid,   // no mesh, or start or destination off the mesh
};

class NavMesh : public WorldSystem {
public:
    explicit NavMesh(World& world);
    ~NavMesh() override;
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // The world's navigation, made and adopted by the world on first use.
    static NavMesh& Of(World& world);

    // Rebuilds from the static colliders of the world's loaded scenes. False (with the reason
    // logged and in lastError()) when there is no walkable geometry or the build fails; the
    // previous mesh is dropped either way.
    bool Build(const NavMeshConfig& config = {});
    // From triangles given directly (three indices per triangle into `vertices`), all
    // walkable where flat enough.
    bool BuildFromTriangles(const std::vector<Vector3>& vertices, const std::vector<int>& triangles,
                            const NavMeshConfig& config = {});
    void Clear();

    bool IsBuilt() const;
    // A Build was asked for (by settings or by an agent) since the last Clear.
    bool buildRequested() const { return buildRequested_; }
    const NavMeshConfig& config() const { return config_; }
    const std::string& lastError() const { return lastError_; }
    int polygonCount() const;
    double lastBuildMilliseconds() const { return buildMs_; }

    // The nearest point on the mesh within `maxDistance` (horizontally; a few metres up and
    // down), or nothing.
    std::optional<Vector3> SamplePosition(const Vector3& p, float maxDistance) const;
    // The corners of the shortest path from `from` to `to` (first the start on the mesh, last
    // the end point reached).
    NavMeshPathStatus CalculatePath(const Vector3& from, const Vector3& to, std::vector<Vector3>& corners) const;

    struct Impl;
    struct Geometry;

private:
    bool Finish(Geometry&& g, const NavMeshConfig& config, const std::string& inputError = "");

    World& world_;
    std::unique_ptr<Impl> impl_;
    NavMeshConfig config_;
    std::string lastError_;
    double buildMs_ = 0;
    bool buildRequested_ = false;
};

}  // namespace vx::engine
