#pragma once
// SceneRenderer: the 3D view of the live scene: every active MeshRenderer lit by the scene's
// directional light with ambient light and a shadow map, seen from the scene's Camera, and
// the particles of the effects as camera-facing billboards. Without a camera it paints a
// calm backdrop for the interface screens.

#include <string>
#include <unordered_set>
#include <vector>

#include "engine/Math.h"
#include "render/Gl.h"
#include "render/Meshes.h"
#include "render/Window.h"

namespace vx::engine {
class World;
}

namespace vx::render {

// What the interface painter needs to place world-space canvases.
struct ViewInfo {
    bool has3D = false;
    glm::mat4 view{1}, projection{1};
    engine::Vector3 cameraPosition{0, 0, 0};
    engine::Vector3 cameraForward{0, 0, 1};
    float fovY = 60;  // degrees
};

// One billboard of a particle: world position, edge length (metres), colour with alpha.
struct Billboard {
    engine::Vector3 position;
    float size;
    engine::Color color;
};
struct BillboardBatch {
    bool additive = false;
    std::vector<Billboard> particles;
};

// One mesh of a template's look, in the template's own space.
struct LookPart {
    glm::mat4 model{1};
    engine::MeshRenderer::Shape shape = engine::MeshRenderer::Shape::Box;
    engine::Color color;
};
// Every MeshRenderer of a template's hierarchy (from its JSON, nothing instantiated).
std::vector<LookPart> LookOfTemplate(const std::string& name);

class SceneRenderer {
public:
    bool Create(std::string* error);
    void Destroy();
    // Draws into the current framebuffer's `viewport` (drawable pixels).
    ViewInfo Draw(engine::World& world, const Viewport& viewport);

    // A small turntable view of `parts` (a car in the shop) into `viewport`, turned by `spin`
    // radians, over whatever is drawn there already.
    void DrawPreview(const std::vector<LookPart>& parts, const Viewport& viewport, float spin);

    // Texels along the shadow map's edge; it covers 76 m of arena in front of the camera.
    int shadowMapSize = 1024;
    // Figures of the last frame, for the frame bench.
    int drawnMeshes = 0, drawnParticles = 0, drawCalls = 0;

private:
    void DrawShadows(const std::vector<struct MeshItem>& items, const glm::mat4& lightViewProj);
    void DrawItems(const std::vector<struct MeshItem>& items, bool depthOnly);
    void DrawParticles(const std::vector<BillboardBatch>& batches, const ViewInfo& view);
    void WarnOnce(const std::string& what);

    MeshLibrary meshes_;
    // meshProgram_ looks the shadow map up, plainProgram_ (no shadow) draws the shop's cars and
    // views whose light casts none; a uniform switch would cost a software renderer the same.
    GLuint meshProgram_ = 0, plainProgram_ = 0, depthProgram_ = 0, particleProgram_ = 0, skyProgram_ = 0;
    GLuint instanceVbo_ = 0;  // the frame's MeshInstance records
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    GLuint particleVao_ = 0, particleVbo_ = 0, skyVao_ = 0;
    std::unordered_set<std::string> warned_;
};

// Billboards of every live particle system of the world, grouped by blend mode.
std::vector<BillboardBatch> CollectParticles(engine::World& world);

}  // namespace vx::render
