/*
 * Draws a world's view with OpenGL. Create builds the programs, the meshes, the shadow map and the
 * buffers; Draw then clears the view, gathers the mesh renderers into a list, renders its shadow
 * casters from the light, draws the list in colour and blends the particles over it. DrawItems
 * does the instanced drawing for the shadow pass, the colour pass and the previews, whose parts
 * LookOfTemplate reads from a template. The passes share OpenGL state such as viewport, scissor
 * and depth mask, so their order and the resets between them matter. Create must have succeeded
 * before anything is drawn, with the same context current.
 */
#include "render/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Template.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#if __has_include("engine/particles/ParticleSystem.h")
#include "engine/particles/ParticleSystem.h"
// Without the particle header CollectParticles returns no batches, and the rest of the renderer
// works unchanged.
#define VX_HAVE_PARTICLES 1
#endif

namespace vx::render {

using namespace vx::engine;

// One mesh to draw, with its matrix already in world space. Draw builds the list once per frame
// and uses it for both the shadow pass and the colour pass.
struct MeshItem {
    glm::mat4 model;
    MeshRenderer::Shape shape;
    Color color;
    bool castShadows;
    float distance;  // from the camera, metres: the view draws near to far
};

// One instance as the mesh programs read it (attributes 2 to 8).
struct MeshInstance {
    // Three rows are enough because the last row of an affine matrix is 0 0 0 1, which the vertex
    // programs put back. DrawItems describes this layout to OpenGL as floats, so a change of types
    // here needs a change there and in the shaders.
    glm::vec4 model[3];
    glm::vec3 normal[3];
    Color color;
};

namespace {

// The mesh programs draw instances: each instance brings its model matrix (three rows of
// an affine matrix), its normal matrix (three rows) and its colour, so that one draw call
// covers every mesh of one shape. Lighting is worked out per vertex (the shapes are flat
// faced or finely divided, the light is directional) and only the shadow is looked up per
// pixel: on a software renderer the pixel work is what a frame costs.
const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec3 aNormal0;
layout(location = 6) in vec3 aNormal1;
layout(location = 7) in vec3 aNormal2;
layout(location = 8) in vec4 aColor;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
out vec3 vLit;   // ambient and rim light: never shadowed
out vec3 vSun;   // direct sunlight and its highlight: dimmed by the shadow
out vec4 vLight;
out float vFog;
void main() {
    vec4 p = vec4(aPos, 1.0);
    vec4 w = vec4(dot(aModel0, p), dot(aModel1, p), dot(aModel2, p), 1.0);
    vec3 n = normalize(vec3(dot(aNormal0, aNormal), dot(aNormal1, aNormal), dot(aNormal2, aNormal)));
    vec3 l = -normalize(uLightDir);
    float ndl = max(dot(n, l), 0.0);
    vec3 v = normalize(uCameraPos - w.xyz);
    vec3 h = normalize(v + l);
    float spec = pow(max(dot(n, h), 0.0), 48.0) * 0.2 * step(0.0001, ndl);
    float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * 0.12;
    vLit = aColor.rgb * uAmbient * (0.7 + 0.3 * n.y) + rim;
    vSun = aColor.rgb * uLightColor * ndl + uLightColor * spec;
    vFog = clamp((length(uCameraPos - w.xyz) - 70.0) / 250.0, 0.0, 0.6);
    vLight = uLightViewProj * w;
    gl_Position = uViewProj * w;
}
)";

// SHADOWS: one bilinear comparison of the shadow map (four texels, soft edged).
const char* kMeshFs = R"(
in vec3 vLit;
in vec3 vSun;
in vec4 vLight;
in float vFog;
uniform vec3 uFogColor;
#ifdef SHADOWS
uniform sampler2DShadow uShadowMap;
#endif
out vec4 fragColor;
void main() {
    float shadow = 1.0;
#ifdef SHADOWS
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0)
        shadow = texture(uShadowMap, vec3(p.xy, p.z - 0.0015));
#endif
    fragColor = vec4(mix(vLit + vSun * shadow, uFogColor, vFog), 1.0);
}
)";

// Uses the same attribute locations as the mesh program, so that DrawItems can feed either one;
// the normals and the colour are supplied but not read.
const char* kDepthVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
uniform mat4 uLightViewProj;
void main() {
    vec4 p = vec4(aPos, 1.0);
    gl_Position = uLightViewProj * vec4(dot(aModel0, p), dot(aModel1, p), dot(aModel2, p), 1.0);
}
)";
// Empty because the shadow framebuffer holds depth alone, which is written without any output from
// here.
const char* kDepthFs = R"(
void main() {}
)";

// The corners arrive already placed in the world by DrawParticles; aCorner runs from -1 to 1
// across the square and serves only to measure the distance from its centre.
const char* kParticleVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vCorner = aCorner;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";
// r is the squared distance from the centre, so the opacity factor falls from 1 there to 0 at the
// rim: half way out, r = 0.25 gives 0.75 * 0.875 = 0.66. Additive colour is multiplied by the
// opacity here because its blend function adds it unscaled; otherwise the blend function does the
// multiplying.
const char* kParticleFs = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
uniform float uAdditive;
out vec4 fragColor;
void main() {
    float r = dot(vCorner, vCorner);
    if (r > 1.0) discard;
    float a = vColor.a * (1.0 - r) * (1.0 - r * 0.5);
    fragColor = uAdditive > 0.5 ? vec4(vColor.rgb * a, 1.0) : vec4(vColor.rgb, a);
}
)";

// The backdrop of screens without a camera: a vertical gradient over the whole view.
const char* kSkyVs = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";
// The glow adds 0.25 at its centre, slightly above the middle of the view, and fades with the
// squared distance: a quarter of the view away exp(-0.5) = 0.61 leaves about 0.15.
const char* kSkyFs = R"(#version 330 core
in vec2 vUv;
uniform vec3 uTop;
uniform vec3 uBottom;
out vec4 fragColor;
void main() {
    float glow = 0.25 * exp(-8.0 * dot(vUv - vec2(0.5, 0.62), vUv - vec2(0.5, 0.62)));
    fragColor = vec4(mix(uBottom, uTop, vUv.y) + glow, 1.0);
}
)";

// One corner of a particle's square. The attribute pointers set in Create follow this layout.
struct ParticleVertex {
    Vector3 position;
    Vector2 corner;
    Color color;
};

glm::vec3 Rgb(const Color& c, float k = 1) { return {c.r * k, c.g * k, c.b * k}; }

// Works on the program in use, so `p` must be the one last passed to glUseProgram. A uniform the
// linker dropped has location -1, which OpenGL ignores; that is why Draw can set the same names on
// the program with shadows and the one without.
void SetMat4(GLuint p, const char* name, const glm::mat4& m) {
    glUniformMatrix4fv(glGetUniformLocation(p, name), 1, GL_FALSE, glm::value_ptr(m));
}
void SetVec3(GLuint p, const char* name, const glm::vec3& v) { glUniform3fv(glGetUniformLocation(p, name), 1, glm::value_ptr(v)); }

}  // namespace

// Draws `items` with one instanced call per shape, in the order given within each shape;
// `depthOnly` draws the shadow casters into the bound depth target with the depth program.
void SceneRenderer::DrawItems(const std::vector<MeshItem>& items, bool depthOnly) {
    // Must equal the number of meshes in the library. An item with a shape value outside 0 to 4
    // would match no round of the loop below, so Draw and LookOfTemplate turn unknown shapes into
    // boxes beforehand.
    constexpr int kShapes = 5;
    std::vector<MeshInstance> instances;
    instances.reserve(items.size());
    // first[s] is where shape s begins in `instances`, and first[s + 1] - first[s] is its count:
    // two items of shape 0 and one of shape 2 give 0, 2, 2, 3, 3, 3.
    int first[kShapes + 1] = {};
    for (int shape = 0; shape < kShapes; ++shape) {
        first[shape] = static_cast<int>(instances.size());
        for (const MeshItem& it : items) {
            if (static_cast<int>(it.shape) != shape || (depthOnly && !it.castShadows)) continue;
            MeshInstance in;
            // Rows of the model matrix, and rows of the normal matrix (the inverse's transpose),
            // which are the inverse's columns.
            const glm::mat4 t = glm::transpose(it.model);
            // Normals need the inverse transpose to stay perpendicular to a surface under uneven
            // scale: a scale of (2, 1, 1) halves a normal's x where the model matrix would double
            // it.
            const glm::mat3 inv = glm::inverse(glm::mat3(it.model));
            for (int r = 0; r < 3; ++r) {
                in.model[r] = t[r];
                in.normal[r] = inv[r];
            }
            in.color = it.color;
            instances.push_back(in);
        }
    }
    first[kShapes] = static_cast<int>(instances.size());
    if (instances.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Fresh storage on each call: the shadow and colour passes share this buffer within a frame,
    // and draws already issued keep the data they were given.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(MeshInstance)), instances.data(), GL_STREAM_DRAW);
    for (int shape = 0; shape < kShapes; ++shape) {
        const int count = first[shape + 1] - first[shape];
        if (count == 0) continue;
        const auto& mesh = meshes_.Get(static_cast<MeshRenderer::Shape>(shape));
        glBindVertexArray(mesh.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        // OpenGL 3.3 has no draw call that takes a first instance, so each shape reaches its part
        // of the buffer through shifted attribute pointers.
        const std::size_t base = static_cast<std::size_t>(first[shape]) * sizeof(MeshInstance);
        auto attrib = [&](GLuint loc, GLint size, std::size_t offset) {
            glEnableVertexAttribArray(loc);
            glVertexAttribPointer(loc, size, GL_FLOAT, GL_FALSE, sizeof(MeshInstance), reinterpret_cast<void*>(base + offset));
            // A divisor of 1 advances the attribute once per instance instead of once per vertex.
            glVertexAttribDivisor(loc, 1);
        };
        for (GLuint r = 0; r < 3; ++r) {
            attrib(2 + r, 4, offsetof(MeshInstance, model) + r * sizeof(glm::vec4));
            attrib(5 + r, 3, offsetof(MeshInstance, normal) + r * sizeof(glm::vec3));
        }
        attrib(8, 4, offsetof(MeshInstance, color));
        glDrawArraysInstanced(GL_TRIANGLES, 0, mesh.count, count);
        ++drawCalls;
    }
    glBindVertexArray(0);
}

// Gathers the particles of the systems found in the world into one batch per blend kind, so that
// DrawParticles needs a single draw for each. Batches follow the order in which their first system
// was found, and the particles are not sorted by depth.
std::vector<BillboardBatch> CollectParticles(World& world) {
    std::vector<BillboardBatch> out;
#ifdef VX_HAVE_PARTICLES
    for (ParticleSystem* ps : world.FindObjectsOfType<ParticleSystem>()) {
        const auto& particles = ps->Particles();
        if (particles.empty()) continue;
        BillboardBatch* batch = nullptr;
        for (auto& b : out)
            if (b.additive == ps->additive) batch = &b;
        // The pointer into `out` is looked up again for each system, because adding a batch may
        // move the others.
        if (!batch) batch = &out.emplace_back(BillboardBatch{ps->additive, {}});
        for (const Particle& p : particles) batch->particles.push_back({p.position, p.size, p.color});
    }
#else
    (void)world;
#endif
    return out;
}

// Reads the look of a template from its JSON without creating any objects. The walk goes down
// through the children, multiplying matrices on the way, so each part's matrix is relative to the
// root. An unknown template gives an empty list, and an inactive object is skipped with everything
// below it.
std::vector<LookPart> LookOfTemplate(const std::string& name) {
    std::vector<LookPart> parts;
    auto tpl = Resources::TemplateExists(name) ? Resources::LoadTemplate(name) : nullptr;
    if (!tpl) return parts;
    auto vec3 = [](const Json& o, const char* key, Vector3 def) {
        const auto it = o.find(key);
        // A missing key or an array of the wrong length falls back to the default, while an
        // element that is not a number throws and ends the walk in the catch below.
        if (it == o.end() || !it->is_array() || it->size() != 3) return def;
        return Vector3{(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
    };
    std::function<void(const Json&, const glm::mat4&, bool)> walk = [&](const Json& o, const glm::mat4& parent, bool root) {
        if (!o.is_object() || (o.contains("active") && o["active"] == false)) return;
        glm::mat4 m = parent;
        // The root's own placement is left out, so the look sits at the origin wherever the
        // template would stand in a scene.
        if (!root) {
            // Read from the right: scale first, then rotation, then translation, and the parent's
            // matrix last.
            m = m * glm::translate(glm::mat4(1), vec3(o, "position", {0, 0, 0})) *
                glm::mat4_cast(math::Euler(vec3(o, "rotation", {0, 0, 0}))) * glm::scale(glm::mat4(1), vec3(o, "scale", {1, 1, 1}));
        }
        for (const Json& c : o.value("components", Json::array())) {
            if (c.value("type", "") != "MeshRenderer") continue;
            // A temporary renderer supplies the defaults for absent keys and works out shape and
            // local matrix with the same methods Draw uses, so the two agree.
            MeshRenderer mr;
            mr.mesh = c.value("mesh", mr.mesh);
            mr.size = vec3(c, "size", mr.size);
            mr.offset = vec3(c, "offset", mr.offset);
            mr.rotation = vec3(c, "rotation", mr.rotation);
            if (const auto it = c.find("color"); it != c.end() && it->is_array() && it->size() == 4)
                mr.color = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>()};
            const auto shape = mr.shape();
            parts.push_back({m * mr.LocalMatrix(), shape == MeshRenderer::Shape::Unknown ? MeshRenderer::Shape::Box : shape, mr.color});
        }
        for (const Json& c : o.value("children", Json::array())) walk(c, m, false);
    };
    try {
        walk(tpl->Root(), glm::mat4(1), true);
    } catch (const std::exception&) {
        parts.clear();  // a number that is not one: no look rather than half of one
    }
    return parts;
}

// Draws the parts over whatever the rectangle already shows: only depth is cleared, so the picture
// behind stays visible. The caller's scissor has to cover just this rectangle, because glClear is
// not limited by the viewport.
void SceneRenderer::DrawPreview(const std::vector<LookPart>& parts, const Viewport& vp, float spin) {
    if (parts.empty() || vp.width <= 0 || vp.height <= 0) return;
    glViewport(vp.x, vp.y, vp.width, vp.height);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glClear(GL_DEPTH_BUFFER_BIT);  // within the scissor the caller set
    const Vector3 target{0, 0.45f, 0};
    // The camera circles the target 4.4 units out and 2.4 above it; a spin of 0 puts it on the +Z
    // side, a quarter turn on the +X side.
    const Vector3 eye = target + Vector3{4.4f * std::sin(spin), 2.4f, 4.4f * std::cos(spin)};
    const glm::mat4 view = glm::lookAtLH(eye, target, math::Up);
    const glm::mat4 proj = glm::perspectiveLH(glm::radians(38.0f), vp.width / static_cast<float>(vp.height), 0.1f, 50.0f);
    glUseProgram(plainProgram_);
    SetMat4(plainProgram_, "uViewProj", proj * view);
    SetVec3(plainProgram_, "uLightDir", glm::normalize(Vector3{0.4f, -0.8f, 0.5f}));
    SetVec3(plainProgram_, "uLightColor", {1.0f, 0.97f, 0.9f});
    SetVec3(plainProgram_, "uAmbient", {0.3f, 0.33f, 0.4f});
    SetVec3(plainProgram_, "uCameraPos", eye);
    // The camera is about 5 units from the target and the shader's fog begins at 70, so this
    // colour does not show on parts near the target.
    SetVec3(plainProgram_, "uFogColor", {0, 0, 0});
    std::vector<MeshItem> items;
    items.reserve(parts.size());
    // No shadows and distance 0: without `depthOnly`, DrawItems reads neither, and the depth test
    // makes the order unimportant.
    for (const LookPart& p : parts) items.push_back({p.model, p.shape, p.color, false, 0});
    DrawItems(items, false);
    glBindVertexArray(0);
    glDisable(GL_DEPTH_TEST);
}

// Builds each program only if the one before succeeded, so `error` describes the first failure and
// skyProgram_ alone tells whether all five exist. After a failure the programs already built stay
// until Destroy. A missing shadow map is not a failure.
bool SceneRenderer::Create(std::string* error) {
    const std::string version = "#version 330 core\n";
    const std::string vs = version + kMeshVs, depthVs = version + kDepthVs, depthFs = version + kDepthFs;
    // #version must come first in a shader and the define after it, so the mesh sources carry no
    // version line of their own. The same fragment source gives both programs, with and without
    // the shadow lookup.
    meshProgram_ = BuildProgram(vs.c_str(), (version + "#define SHADOWS 1\n" + kMeshFs).c_str(), error);
    plainProgram_ = meshProgram_ ? BuildProgram(vs.c_str(), (version + kMeshFs).c_str(), error) : 0;
    depthProgram_ = plainProgram_ ? BuildProgram(depthVs.c_str(), depthFs.c_str(), error) : 0;
    particleProgram_ = depthProgram_ ? BuildProgram(kParticleVs, kParticleFs, error) : 0;
    skyProgram_ = particleProgram_ ? BuildProgram(kSkyVs, kSkyFs, error) : 0;
    if (!skyProgram_) return false;
    meshes_.Create();

    glGenTextures(1, &shadowTex_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowMapSize, shadowMapSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // sampler2DShadow needs the comparison mode: a lookup returns 1 where the pixel's depth is at
    // most the stored one, meaning lit, and linear filtering blends the results of neighbouring
    // texels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    // A framebuffer starts with its draw and read buffers set to a colour attachment; as this one
    // has none, they must be switched off for it to be complete in OpenGL 3.3.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        Debug::LogWarning("render: no shadow map on this display; drawing without shadows");
        glDeleteFramebuffers(1, &shadowFbo_);
        // A zero here is the mark by which Draw falls back to the program without shadows.
        shadowFbo_ = 0;
    }

    glGenBuffers(1, &instanceVbo_);
    glGenVertexArrays(1, &particleVao_);
    glGenBuffers(1, &particleVbo_);
    // The particle layout never changes, so it is recorded once here; the instance attributes are
    // set at each draw in DrawItems because their offsets vary.
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), reinterpret_cast<void*>(offsetof(ParticleVertex, corner)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), reinterpret_cast<void*>(offsetof(ParticleVertex, color)));
    // Stays empty: the sky program computes its corners from gl_VertexID, but the core profile
    // still requires a bound vertex array to draw.
    glGenVertexArrays(1, &skyVao_);
    glBindVertexArray(0);
    return true;
}

// Clears the handles it deletes, so it may run twice or after a Create that failed half way. The
// context must still be current.
void SceneRenderer::Destroy() {
    meshes_.Destroy();
    for (GLuint* p : {&meshProgram_, &plainProgram_, &depthProgram_, &particleProgram_, &skyProgram_})
        if (*p) glDeleteProgram(*p), *p = 0;
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTex_) glDeleteTextures(1, &shadowTex_);
    if (particleVbo_) glDeleteBuffers(1, &particleVbo_);
    if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
    if (particleVao_) glDeleteVertexArrays(1, &particleVao_);
    if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
    shadowFbo_ = shadowTex_ = particleVbo_ = particleVao_ = skyVao_ = instanceVbo_ = 0;
}

void SceneRenderer::WarnOnce(const std::string& what) {
    // insert reports false for a text already in the set, so a mesh that is missing in each frame
    // does not fill the log.
    if (warned_.insert(what).second) Debug::LogWarning("render: " + what);
}

ViewInfo SceneRenderer::Draw(World& world, const Viewport& vp) {
    ViewInfo info;
    // The counters start over with each view; drawCalls then adds up the instanced draws of both
    // the shadow and the colour pass.
    drawnMeshes = drawnParticles = drawCalls = 0;
    glViewport(vp.x, vp.y, vp.width, vp.height);
    // glClear ignores the viewport but obeys the scissor, which keeps the clears below inside this
    // view.
    glEnable(GL_SCISSOR_TEST);
    glScissor(vp.x, vp.y, vp.width, vp.height);
    Camera* cam = Camera::main();
    // With no camera, a single triangle with corners (-1, -1), (3, -1) and (-1, 3) covers the
    // whole view once clipped. `info` goes back with its default values.
    if (!cam) {
        glDisable(GL_DEPTH_TEST);
        glUseProgram(skyProgram_);
        SetVec3(skyProgram_, "uTop", {0.16f, 0.20f, 0.36f});
        SetVec3(skyProgram_, "uBottom", {0.05f, 0.05f, 0.11f});
        glBindVertexArray(skyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        glDisable(GL_SCISSOR_TEST);
        return info;
    }
    const Color bg = cam->backgroundColor;
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const Transform& ct = cam->transform();
    const glm::mat4 camWorld = WorldMatrix(ct);
    // The columns of a world matrix hold the object's axes and, last, its position; normalizing
    // takes out any scale inherited from parents.
    const Vector3 eye = Vector3(camWorld[3]);
    Vector3 fwd = glm::normalize(Vector3(camWorld[2]));
    Vector3 up = glm::normalize(Vector3(camWorld[1]));
    info.has3D = true;
    info.cameraPosition = eye;
    info.cameraForward = fwd;
    info.fovY = cam->fieldOfView;
    // Left-handed like the world: +X is to the right of a camera looking along +Z.
    info.view = glm::lookAtLH(eye, eye + fwd, up);
    const float aspect = vp.height > 0 ? vp.width / static_cast<float>(vp.height) : 16.0f / 9.0f;
    // The far plane is kept beyond the near one, since equal planes would make the projection
    // divide by zero.
    info.projection = glm::perspectiveLH(glm::radians(cam->fieldOfView), aspect, cam->nearClipPlane,
                                       std::max(cam->farClipPlane, cam->nearClipPlane + 0.01f));
    const glm::mat4 viewProj = info.projection * info.view;

    // What to draw: every active mesh renderer, each with its world matrix.
    std::vector<MeshItem> items;
    for (MeshRenderer* mr : world.FindObjectsOfType<MeshRenderer>()) {
        auto shape = mr->shape();
        if (shape == MeshRenderer::Shape::Unknown) {
            WarnOnce("no mesh '" + mr->mesh + "' (on " + mr->gameObject().GetName() + "); drawn as a box");
            shape = MeshRenderer::Shape::Box;
        }
        const glm::mat4 model = WorldMatrix(mr->transform()) * mr->LocalMatrix();
        // The distance is measured to the mesh's centre and is therefore only a rough order, which
        // is enough: it affects speed, while the depth test decides what is visible.
        items.push_back({model, shape, mr->color, mr->castShadows, glm::length(Vector3(model[3]) - eye)});
    }
    // Near to far, so that the depth test turns away the pixels hidden behind what is drawn
    // first before they are shaded.
    std::sort(items.begin(), items.end(), [](const MeshItem& a, const MeshItem& b) { return a.distance < b.distance; });
    drawnMeshes = static_cast<int>(items.size());

    // The light: the scene's, or a default sun from the upper left.
    Light* light = Light::main();
    Vector3 lightDir = glm::normalize(Vector3{0.45f, -0.8f, 0.35f});
    Color lightColor{1, 0.96f, 0.88f, 1}, ambient{0.55f, 0.62f, 0.75f, 1};
    float intensity = 1, ambientIntensity = 0.45f;
    bool shadows = true;
    if (light) {
        // A light shines along its own +Z axis, and lightDir is the direction the light travels;
        // the shader negates it to point towards the light.
        lightDir = glm::normalize(Vector3(WorldMatrix(light->transform())[2]));
        lightColor = light->color;
        intensity = light->intensity;
        ambient = light->ambientColor;
        ambientIntensity = light->ambientIntensity;
        shadows = light->shadows;
    }
    shadows = shadows && shadowFbo_ != 0;

    // The shadow map covers the part of the arena in front of the camera.
    const float reach = 38;
    // The map is centred on the ground 22 units ahead of the camera and reaches 38 units to each
    // side of that, as seen from the light.
    Vector3 focus = eye + fwd * 22.0f;
    focus.y = 0;
    // A directional light has no position, so its viewpoint is set 80 units back, inside the depth
    // range of 1 to 200 used below. Within about 8 degrees of vertical the up vector changes to
    // Forward, because lookAt breaks down when up and view direction are parallel.
    const glm::mat4 lightView = glm::lookAt(focus - lightDir * 80.0f, focus, std::abs(lightDir.y) > 0.99f ? math::Forward : math::Up);
    glm::mat4 lightProj = glm::ortho(-reach, reach, -reach, reach, 1.0f, 200.0f);
    // Snap to whole texels so the shadows' edges do not crawl as the camera moves.
    glm::vec4 origin = lightProj * lightView * glm::vec4(0, 0, 0, 1);
    const float half = shadowMapSize * 0.5f;
    // One texel is 1 / half wide in clip space. The world origin's place is rounded to whole
    // texels and the projection shifted by the difference: with a map of 2048, half is 1024, and
    // 0.3001 * 1024 = 307.3 becomes 307, a shift of about -0.0003.
    glm::vec2 snapped = glm::round(glm::vec2(origin) * half) / half;
    lightProj = glm::translate(glm::mat4(1), glm::vec3(snapped - glm::vec2(origin), 0)) * lightProj;
    const glm::mat4 lightViewProj = lightProj * lightView;
    if (shadows) {
        DrawShadows(items, lightViewProj);
        // DrawShadows leaves the viewport at the size of the map and the scissor off, so both are
        // set again for the view.
        glViewport(vp.x, vp.y, vp.width, vp.height);
        glEnable(GL_SCISSOR_TEST);
        glScissor(vp.x, vp.y, vp.width, vp.height);
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    const GLuint program = shadows ? meshProgram_ : plainProgram_;
    glUseProgram(program);
    SetMat4(program, "uViewProj", viewProj);
    SetMat4(program, "uLightViewProj", lightViewProj);
    SetVec3(program, "uLightDir", lightDir);
    SetVec3(program, "uLightColor", Rgb(lightColor, intensity));
    SetVec3(program, "uAmbient", Rgb(ambient, ambientIntensity));
    SetVec3(program, "uCameraPos", eye);
    // Fog takes the background's colour, so distant meshes fade towards it: in the shader it
    // starts at 70 units, reaches 0.3 at 145 and stays at its limit of 0.6 from 220 on.
    SetVec3(program, "uFogColor", Rgb(bg));
    if (shadows) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, shadowTex_);
        glUniform1i(glGetUniformLocation(program, "uShadowMap"), 0);
    }
    DrawItems(items, false);

    // Particles come last because they blend with the finished picture and are tested against the
    // depth the meshes have left.
    DrawParticles(CollectParticles(world), info);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    return info;
}

void SceneRenderer::DrawShadows(const std::vector<MeshItem>& items, const glm::mat4& lightViewProj) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowMapSize, shadowMapSize);
    // The view's scissor would otherwise cut off both the clear and the drawing in the shadow map.
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the light, more so on steep faces, so that a lit surface
    // does not shadow itself through rounding. It works together with the 0.0015 subtracted in
    // kMeshFs.
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(depthProgram_);
    SetMat4(depthProgram_, "uLightViewProj", lightViewProj);
    DrawItems(items, true);
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Back to the default framebuffer, where the colour pass draws.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Turns each particle into a square facing the view and draws each batch with one call. Relies on
// the depth test that Draw has switched on.
void SceneRenderer::DrawParticles(const std::vector<BillboardBatch>& batches, const ViewInfo& view) {
    if (batches.empty()) return;
    // The first two rows of the view matrix are the camera's right and up axes in the world; GLM
    // indexes the column first, hence the changing first index.
    const Vector3 right{view.view[0][0], view.view[1][0], view.view[2][0]};
    const Vector3 up{view.view[0][1], view.view[1][1], view.view[2][1]};
    glEnable(GL_BLEND);
    // Particles are hidden by nearer meshes but write no depth themselves, so the clear corners of
    // one square cannot cut out another behind it.
    glDepthMask(GL_FALSE);
    glUseProgram(particleProgram_);
    SetMat4(particleProgram_, "uViewProj", view.projection * view.view);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    std::vector<ParticleVertex> verts;
    for (const BillboardBatch& b : batches) {
        verts.clear();
        verts.reserve(b.particles.size() * 6);
        for (const Billboard& p : b.particles) {
            // size is the full width of the square, so the corners lie half of it from the centre
            // along each axis.
            const Vector3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
            const ParticleVertex a{p.position - r - u, {-1, -1}, p.color}, bb{p.position + r - u, {1, -1}, p.color},
                c{p.position + r + u, {1, 1}, p.color}, d{p.position - r + u, {-1, 1}, p.color};
            for (const ParticleVertex& v : {a, bb, c, a, c, d}) verts.push_back(v);
        }
        drawnParticles += static_cast<int>(b.particles.size());
        if (b.additive) glBlendFunc(GL_ONE, GL_ONE);
        else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUniform1f(glGetUniformLocation(particleProgram_, "uAdditive"), b.additive ? 1.0f : 0.0f);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(ParticleVertex)), verts.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
    }
    glBindVertexArray(0);
    // Depth writes must be on again by the next frame, because glClear obeys the depth mask and
    // would leave the old depth in place.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace vx::render
