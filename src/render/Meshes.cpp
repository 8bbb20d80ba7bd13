/*
 * Builds the unit shapes as triangle lists on the CPU and uploads them to OpenGL. Box and plane
 * are made of quads, while sphere, cylinder and capsule are profiles revolved about Y.
 * MeshLibrary::Create gives each list its own vertex array and buffer, with position at attribute
 * 0 and normal at 1, and Get looks them up by enum value. Only the library's Create and Destroy
 * need a current context.
 */
#include "render/Meshes.h"

#include <cmath>
#include <initializer_list>

namespace vx::render {

using engine::Vector3;

namespace {
constexpr float kPi = 3.14159265358979f;

// push_back one by one: GCC 12 at -O3 warns falsely about insert() of an initializer list.
void Append(std::vector<MeshVertex>& v, std::initializer_list<MeshVertex> vs) {
    for (const MeshVertex& m : vs) v.push_back(m);
}

// The corners go round the face so that (b - a) x (c - a) points along n, and the quad is split
// along the diagonal a to c. One normal for all six vertices gives a flat face.
void Quad(std::vector<MeshVertex>& v, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 n) {
    Append(v, {{a, n}, {b, n}, {c, n}, {a, n}, {c, n}, {d, n}});
}

// A surface of revolution about Y from a profile of (radius, y, normal radial part, normal y).
struct ProfilePoint {
    // The normal parts need not have unit length, since Revolve normalizes them, but they must not
    // both be zero.
    float r, y, nr, ny;
};
// Joins neighbouring profile points with a ring of quads: P points give (P - 1) * segments * 6
// vertices, so the default sphere, with 13 points, has 12 * 20 * 6 = 1440. Where a radius is 0, as
// in the middle of a cylinder's cap, one triangle of each quad has no area and draws nothing.
void Revolve(std::vector<MeshVertex>& out, const std::vector<ProfilePoint>& prof, int segments) {
    for (std::size_t i = 0; i + 1 < prof.size(); ++i) {
        const ProfilePoint& p0 = prof[i];
        const ProfilePoint& p1 = prof[i + 1];
        for (int s = 0; s < segments; ++s) {
            // Angles come from the index, not from a running sum, so neighbouring quads compute
            // their shared edge alike and leave no crack.
            const float a0 = 2 * kPi * s / segments, a1 = 2 * kPi * (s + 1) / segments;
            auto pt = [](const ProfilePoint& p, float a) {
                return MeshVertex{{p.r * std::sin(a), p.y, p.r * std::cos(a)},
                                  glm::normalize(Vector3{p.nr * std::sin(a), p.ny, p.nr * std::cos(a)})};
            };
            const MeshVertex v00 = pt(p0, a0), v01 = pt(p0, a1), v10 = pt(p1, a0), v11 = pt(p1, a1);
            // Counter-clockwise seen from outside (profile goes from bottom to top).
            Append(out, {v00, v01, v11, v00, v11, v10});
        }
    }
}
}  // namespace

std::vector<MeshVertex> MakeBox() {
    std::vector<MeshVertex> v;
    const float h = 0.5f;
    Quad(v, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
    Quad(v, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});
    Quad(v, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0});
    Quad(v, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
    Quad(v, {-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});
    Quad(v, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
    return v;
}

std::vector<MeshVertex> MakeSphere(int rings, int segments) {
    std::vector<ProfilePoint> prof;
    for (int i = 0; i <= rings; ++i) {
        // Latitude from -90 to 90 degrees, because Revolve needs the profile from bottom to top.
        const float t = -kPi / 2 + kPi * i / rings;
        prof.push_back({0.5f * std::cos(t), 0.5f * std::sin(t), std::cos(t), std::sin(t)});
    }
    std::vector<MeshVertex> v;
    Revolve(v, prof, segments);
    return v;
}

std::vector<MeshVertex> MakeCylinder(int segments) {
    std::vector<MeshVertex> v;
    // The parts are revolved separately so that each rim exists with a vertical and with a radial
    // normal, which keeps the edge sharp in the lighting.
    Revolve(v, {{0, -0.5f, 0, -1}, {0.5f, -0.5f, 0, -1}}, segments);  // bottom cap
    Revolve(v, {{0.5f, -0.5f, 1, 0}, {0.5f, 0.5f, 1, 0}}, segments);  // side
    Revolve(v, {{0.5f, 0.5f, 0, 1}, {0, 0.5f, 0, 1}}, segments);      // top cap
    return v;
}

std::vector<MeshVertex> MakeCapsule(int rings, int segments) {
    // Caps of radius 0.5 centred 0.0 from the ends would overrun a height of 1, so the caps
    // are flattened into the unit height: radius 0.5 around, 0.25 high each.
    std::vector<ProfilePoint> prof;
    for (int i = 0; i <= rings; ++i) {
        const float t = -kPi / 2 + (kPi / 2) * i / rings;
        // The normal of a flattened cap is not its radius direction: for half axes 0.5 and 0.25 it
        // runs along (cos t / 0.5, sin t / 0.25), which is (cos t, 2 sin t) up to length.
        prof.push_back({0.5f * std::cos(t), -0.25f + 0.25f * std::sin(t), std::cos(t), 2 * std::sin(t)});
    }
    // The lower cap ended at y = -0.25 with full radius and this one starts at 0.25 with the same,
    // so the ring between them forms the straight side.
    for (int i = 0; i <= rings; ++i) {
        const float t = (kPi / 2) * i / rings;
        prof.push_back({0.5f * std::cos(t), 0.25f + 0.25f * std::sin(t), std::cos(t), 2 * std::sin(t)});
    }
    std::vector<MeshVertex> v;
    Revolve(v, prof, segments);
    return v;
}

std::vector<MeshVertex> MakePlane() {
    std::vector<MeshVertex> v;
    Quad(v, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, -0.5f}, {0, 1, 0});
    return v;
}

void MeshLibrary::Create() {
    // The order must match the values of MeshRenderer::Shape, because Get uses the value as the
    // index.
    const std::vector<MeshVertex> shapes[5] = {MakeBox(), MakeSphere(), MakeCylinder(), MakeCapsule(), MakePlane()};
    for (int i = 0; i < 5; ++i) {
        Gpu& g = meshes_[static_cast<std::size_t>(i)];
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        // Bound before the attribute pointers, which are recorded in this vertex array together
        // with the buffer bound at that moment.
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shapes[i].size() * sizeof(MeshVertex)), shapes[i].data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        g.count = static_cast<GLsizei>(shapes[i].size());
    }
    glBindVertexArray(0);
}

void MeshLibrary::Destroy() {
    for (Gpu& g : meshes_) {
        if (g.vbo) glDeleteBuffers(1, &g.vbo);
        if (g.vao) glDeleteVertexArrays(1, &g.vao);
        // Zeroed handles make a second Destroy harmless.
        g = {};
    }
}

const MeshLibrary::Gpu& MeshLibrary::Get(engine::MeshRenderer::Shape shape) const {
    const auto i = static_cast<std::size_t>(shape);
    return i < meshes_.size() ? meshes_[i] : meshes_[0];
}

}  // namespace vx::render
