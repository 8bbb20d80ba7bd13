#pragma once
// The primitive meshes of MeshRenderer, made once per context: triangles of position and
// normal, unit sized and centred (see MeshRenderer for each shape's unit size).

#include <array>
#include <vector>

#include "engine/Math.h"
#include "engine/render/MeshRenderer.h"
#include "render/Gl.h"

namespace vx::render {

struct MeshVertex {
    engine::Vector3 position;
    engine::Vector3 normal;
};

// Triangle lists of the unit shapes (pure geometry; tests check them without a context).
std::vector<MeshVertex> MakeBox();
std::vector<MeshVertex> MakeSphere(int rings = 12, int segments = 20);
std::vector<MeshVertex> MakeCylinder(int segments = 20);
std::vector<MeshVertex> MakeCapsule(int rings = 6, int segments = 20);
std::vector<MeshVertex> MakePlane();

class MeshLibrary {
public:
    struct Gpu {
        GLuint vao = 0, vbo = 0;
        GLsizei count = 0;
    };
    void Create();
    void Destroy();
    // The shape's mesh; the placeholder (a box) for an unknown shape.
    const Gpu& Get(engine::MeshRenderer::Shape shape) const;

private:
    std::array<Gpu, 5> meshes_{};
};

}  // namespace vx::render
