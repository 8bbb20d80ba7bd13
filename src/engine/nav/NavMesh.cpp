/*
 * Turns static colliders, or a triangle list given directly, into a Detour navigation mesh and
 * answers nearest-point and path queries on it. Both build entry points fill a Geometry and pass
 * it to Finish, which drops the old mesh, records the settings and runs BuildMesh. There, solids
 * are cut into vertical spans analytically, triangles are voxelized by Recast, and the combined
 * spans pass through Recast's filters, regions and contours to become polygons for Detour. The
 * queries read the result through impl_ and find nothing until a build has succeeded.
 */
#include "engine/nav/NavMesh.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_access.hpp>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"

namespace vx::engine {

namespace {

// Set on walkable polygons in BuildMesh and required by the filter in Impl; the two must agree or
// queries match no polygon.
constexpr unsigned short kWalkFlag = 1;
// Caps the polygon corridor of one path. A longer route is cut at this length, so its last polygon
// is not the destination's and CalculatePath reports Partial.
constexpr int kMaxPathPolys = 512;
constexpr int kMaxCorners = 128;
// Cells along either horizontal side of the grid; with 0.2 m cells this allows about 819 m.
constexpr int kMaxGridSide = 4096;
constexpr float kVerticalReach = 4.0f;  // how far up and down a query looks for the mesh

// A solid convex block of static geometry: an affine map of the unit cube [-1, 1]^3.
struct Solid {
    glm::mat3 axes{1};     // columns: world half-edges of the block
    // Takes a world offset from `origin` back to cube coordinates; a point is inside the block
    // when all three lie in [-1, 1].
    glm::mat3 inverse{1};
    Vector3 origin{0};
    // Permission only: SolidSpans still checks the slope of the face on top.
    bool walkableLayer = false;
};

}  // namespace

struct NavMesh::Geometry {
    std::vector<Solid> solids;
    std::vector<float> verts;  // triangle soup of mesh colliders (x, y, z each)
    std::vector<int> tris;
    // One entry per triangle, so always a third as long as `tris`.
    std::vector<unsigned char> areas;
    // The bounds start inverted, so the first point given to Grow sets both ends.
    Vector3 bmin{std::numeric_limits<float>::max()};
    Vector3 bmax{std::numeric_limits<float>::lowest()};
    void Grow(const Vector3& p) {
        bmin = glm::min(bmin, p);
        bmax = glm::max(bmax, p);
    }
    bool Empty() const { return solids.empty() && tris.empty(); }
};

namespace {

using Geometry = NavMesh::Geometry;

// A box of the collider's local frame (centre and full size) as a block in world space.
Solid MakeSolid(const Transform& t, const Vector3& center, const Vector3& size, Geometry& g) {
    Solid s;
    s.origin = t.TransformPoint(center);
    // Half-edges come from transformed points rather than from a separate rotation and scale, so
    // whatever affine map the transform applies is included. A size of 4 along x under a plain
    // scale of 2 gives a half-edge 4 long.
    for (int i = 0; i < 3; ++i) {
        Vector3 e(0);
        e[i] = size[i] / 2;
        s.axes[i] = t.TransformPoint(center + e) - s.origin;
    }
    s.inverse = glm::inverse(s.axes);
    // The three bits of c pick the sign along each axis: c = 5 (binary 101) is the corner at +x,
    // -y, +z.
    for (int c = 0; c < 8; ++c) {
        Vector3 corner = s.origin;
        for (int i = 0; i < 3; ++i) corner += s.axes[i] * ((c >> i) & 1 ? 1.0f : -1.0f);
        g.Grow(corner);
    }
    return s;
}

// The determinant of the half-edges is an eighth of the block's volume, so this catches blocks
// flattened along some direction, whose inverse is unusable.
bool Degenerate(const glm::mat3& m) { return std::abs(glm::determinant(m)) < 1e-9f; }

// Appends a collider's triangles in world space to the shared soup and decides for each one
// whether its slope can be walked on.
void AddMesh(const MeshCollider& mc, bool walkableLayer, float maxSlope, Geometry& g) {
    if (!mc.Validate().empty()) return;  // the physics world reports it
    const Transform& t = mc.transform();
    // Several meshes share one vertex list, so local indices are shifted by the vertices already
    // there. With 24 vertices stored, local index 5 becomes 29.
    const int base = static_cast<int>(g.verts.size() / 3);
    for (const Vector3& v : mc.vertices) {
        const Vector3 w = t.TransformPoint(v);
        g.verts.insert(g.verts.end(), {w.x, w.y, w.z});
        g.Grow(w);
    }
    const float cosSlope = std::cos(glm::radians(maxSlope));
    for (std::size_t i = 0; i + 2 < mc.triangles.size(); i += 3) {
        int a = base + mc.triangles[i], b = base + mc.triangles[i + 1], c = base + mc.triangles[i + 2];
        auto at = [&](int k) { return Vector3(g.verts[3 * k], g.verts[3 * k + 1], g.verts[3 * k + 2]); };
        Vector3 n = glm::cross(at(b) - at(a), at(c) - at(a));
        // Collision meshes are two-sided: a surface counts by the side that faces up.
        if (n.y < 0) {
            std::swap(b, c);
            n = -n;
        }
        // n.y / len is the cosine of the slope: with a 45 degree limit it must be at least about
        // 0.707. A triangle without area has len 0 and must not reach the division; it stays in
        // the list as unwalkable.
        const float len = glm::length(n);
        g.tris.insert(g.tris.end(), {a, b, c});
        g.areas.push_back(walkableLayer && len > 0 && n.y / len >= cosSlope ? RC_WALKABLE_AREA : RC_NULL_AREA);
    }
}

// Sorts each static collider into one of two forms: boxes, spheres and capsules become solid
// blocks, mesh colliders become triangles.
Geometry CollectStatic(World& world, const NavMeshConfig& cfg) {
    Geometry g;
    for (Collider* c : world.FindObjectsOfType<Collider>()) {
        if (c->isTrigger || c->attachedRigidbody()) continue;
        const int layer = c->gameObject().layer;
        // A layer outside 0 to 31 gets no bit, which also avoids an invalid shift. Such a collider
        // is neither ignored nor walkable, so it only blocks.
        const std::uint32_t bit = layer >= 0 && layer < 32 ? (1u << layer) : 0u;
        if (cfg.ignoredLayers & bit) continue;
        const bool walkable = (cfg.walkableLayers & bit) != 0;
        const Collider::Shape shape = c->GetShape();
        Vector3 size = shape.size;
        // Spheres and capsules are replaced by their bounding boxes in the local frame.
        switch (shape.kind) {
            case Collider::Shape::Kind::Box: break;
            case Collider::Shape::Kind::Sphere: size = Vector3(shape.radius * 2); break;
            case Collider::Shape::Kind::Capsule:
                size = Vector3(shape.radius * 2);
                // The long axis is never shorter than the diameter. Radius 0.5 and height 2 along
                // y give a box of 1 x 2 x 1; height 0.6 would give 1 x 1 x 1.
                size[std::clamp(shape.direction, 0, 2)] = std::max(shape.height, shape.radius * 2);
                break;
            case Collider::Shape::Kind::Mesh:
                // AddMesh has stored everything a mesh needs, so the `continue` moves on to the
                // next collider without making a block.
                if (auto* mc = dynamic_cast<MeshCollider*>(c)) AddMesh(*mc, walkable, cfg.agentMaxSlope, g);
                continue;
        }
        Solid s = MakeSolid(c->transform(), shape.center, size, g);
        // Must come before the block is stored, since VerticalHit relies on the inverse.
        if (Degenerate(s.axes)) continue;
        // Round shapes block; only boxes offer a flat top to drive on.
        s.walkableLayer = walkable && shape.kind == Collider::Shape::Kind::Box;
        g.solids.push_back(s);
    }
    return g;
}

// One filled stretch of a grid column; smin and smax count cells of cellHeight up from the bottom
// of the grid.
struct Span {
    int x, z;
    unsigned short smin, smax;
    unsigned char area;
};

// The part of a vertical line through (x, z) inside the block: false when it misses. `top`
// receives the world normal of the face the line leaves through at the top.
bool VerticalHit(const Solid& s, float x, float z, float& y0, float& y1, Vector3& top) {
    // The line is moved into cube space and clipped against the three pairs of faces. It starts at
    // world height 0 and advances one unit of height per unit of t, so t is the world height
    // itself. For an upright block centred at y = 3 with half-height 1, a.y is -3 and d.y is 1,
    // giving t from 2 to 4.
    const Vector3 a = s.inverse * (Vector3(x, 0, z) - s.origin);
    const Vector3 d = s.inverse * Vector3(0, 1, 0);
    float tmin = std::numeric_limits<float>::lowest(), tmax = std::numeric_limits<float>::max();
    int exitAxis = 1;
    float exitSign = 1;
    for (int i = 0; i < 3; ++i) {
        // The line runs parallel to this pair of faces: it is either between them along its whole
        // length or misses the block. Dividing by d[i] would blow up here.
        if (std::abs(d[i]) < 1e-9f) {
            if (std::abs(a[i]) > 1) return false;
            continue;
        }
        float t1 = (-1 - a[i]) / d[i], t2 = (1 - a[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        // The nearest exit among the three pairs is the top of the block on this line, so its axis
        // and side are kept for the normal.
        if (t2 < tmax) {
            tmax = t2;
            exitAxis = i;
            exitSign = d[i] > 0 ? 1.0f : -1.0f;
        }
    }
    if (tmin >= tmax) return false;
    y0 = tmin;
    y1 = tmax;
    // A row of the inverse is the gradient of one cube coordinate, hence perpendicular to that
    // pair of faces even when the block is sheared, where the matching column of `axes` would not
    // be.
    top = glm::normalize(glm::row(s.inverse, exitAxis) * exitSign);
    return true;
}

// Bottoms are rounded down and tops up, so a span covers the whole of its block. At 0.1 m cells,
// 1.23 m above the base is cell 12 as a bottom and 13 as a top. The clamp keeps the value in the
// range a Recast span can store.
unsigned short ToCells(float y, float base, float ch, bool up) {
    const float c = (y - base) / ch;
    const float r = up ? std::ceil(c) : std::floor(c);
    return static_cast<unsigned short>(std::clamp(r, 0.0f, static_cast<float>(RC_SPAN_MAX_HEIGHT)));
}

// Computes each block's exact height range per column, which fills the inside too, where
// rasterized triangles would give only the surfaces.
void SolidSpans(const Geometry& g, const rcHeightfield& hf, float maxSlope, std::vector<Span>& out) {
    const float cosSlope = std::cos(glm::radians(maxSlope));
    for (const Solid& s : g.solids) {
        // The world bounds of the eight corners limit which columns are tested.
        Vector3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
        for (int c = 0; c < 8; ++c) {
            Vector3 corner = s.origin;
            for (int i = 0; i < 3; ++i) corner += s.axes[i] * ((c >> i) & 1 ? 1.0f : -1.0f);
            lo = glm::min(lo, corner);
            hi = glm::max(hi, corner);
        }
        const int x0 = std::max(0, static_cast<int>(std::floor((lo.x - hf.bmin[0]) / hf.cs)));
        const int x1 = std::min(hf.width - 1, static_cast<int>(std::floor((hi.x - hf.bmin[0]) / hf.cs)));
        const int z0 = std::max(0, static_cast<int>(std::floor((lo.z - hf.bmin[2]) / hf.cs)));
        const int z1 = std::min(hf.height - 1, static_cast<int>(std::floor((hi.z - hf.bmin[2]) / hf.cs)));
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                // A column is tested at its centre: with the grid starting at 0 and 0.2 m cells,
                // column 3 is tested at 0.7.
                const float wx = hf.bmin[0] + (static_cast<float>(x) + 0.5f) * hf.cs;
                const float wz = hf.bmin[2] + (static_cast<float>(z) + 0.5f) * hf.cs;
                float y0, y1;
                Vector3 top;
                if (!VerticalHit(s, wx, wz, y0, y1, top)) continue;
                Span sp{x, z, ToCells(y0, hf.bmin[1], hf.ch, false), ToCells(y1, hf.bmin[1], hf.ch, true),
                        static_cast<unsigned char>(s.walkableLayer && top.y >= cosSlope ? RC_WALKABLE_AREA : RC_NULL_AREA)};
                // Both ends can land on the same cell; a span needs at least one cell of height.
                if (sp.smax <= sp.smin) sp.smax = static_cast<unsigned short>(sp.smin + 1);
                out.push_back(sp);
            }
    }
}

}  // namespace

// Owns the Detour objects. Copying is deleted because two owners would free them twice.
struct NavMesh::Impl {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    int polys = 0;
    Impl() { filter.setIncludeFlags(kWalkFlag); }
    ~Impl() {
        // The query refers to the mesh, so it goes first. Either pointer may be null after a build
        // that stopped halfway.
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
};

namespace {

// Owners of Recast's intermediate results.
struct RecastParts {
    rcHeightfield* hf = rcAllocHeightfield();
    // Allocated only when there are mesh triangles; the free function accepts null.
    rcHeightfield* scratch = nullptr;
    rcCompactHeightfield* chf = rcAllocCompactHeightfield();
    rcContourSet* cset = rcAllocContourSet();
    rcPolyMesh* pmesh = rcAllocPolyMesh();
    rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
    ~RecastParts() {
        rcFreeHeightField(hf);
        rcFreeHeightField(scratch);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
    }
};

// Solids come as explicit spans; mesh triangles go through Recast's rasterizer into a scratch
// field first. All spans then enter the real field ordered by their tops, so that where spans
// merge, the surface on top decides whether it can be walked on (a floor never makes the box
// standing on it walkable, nor the reverse).
std::unique_ptr<NavMesh::Impl> BuildMesh(const Geometry& g, const NavMeshConfig& cfg, std::string& error) {
    // Written as negated comparisons so that NaN, for which each comparison is false, is rejected
    // too.
    if (!(cfg.cellSize > 0) || !(cfg.cellHeight > 0) || !(cfg.agentRadius >= 0) || !(cfg.agentHeight > 0) ||
        !(cfg.agentMaxClimb >= 0) || !(cfg.agentMaxSlope >= 0 && cfg.agentMaxSlope < 90) || !(cfg.minRegionArea >= 0)) {
        error = "the settings are out of range";
        return nullptr;
    }
    if (g.Empty()) {
        error = "the scene has no static geometry";
        return nullptr;
    }
    const float cs = cfg.cellSize, ch = cfg.cellHeight;
    // One cell of margin around the geometry, and room above it for the clearance test.
    float bmin[3] = {g.bmin.x - cs, g.bmin.y - ch, g.bmin.z - cs};
    float bmax[3] = {g.bmax.x + cs, g.bmax.y + cfg.agentHeight + ch, g.bmax.z + cs};
    int w = 0, h = 0;
    rcCalcGridSize(bmin, bmax, cs, &w, &h);
    // A 100 m wide floor at 0.2 m cells takes about 502 columns with its margin. The vertical test
    // keeps every height within what a span can hold.
    if (w <= 0 || h <= 0 || w > kMaxGridSide || h > kMaxGridSide || (bmax[1] - bmin[1]) / ch > RC_SPAN_MAX_HEIGHT) {
        error = "the geometry is too large for the cell size (" + std::to_string(w) + " x " + std::to_string(h) + " cells)";
        return nullptr;
    }
    // False switches off Recast's own logging and timers; failures are reported through `error`.
    rcContext ctx(false);
    RecastParts r;
    if (!r.hf || !r.chf || !r.cset || !r.pmesh || !r.dmesh || !rcCreateHeightfield(&ctx, *r.hf, w, h, bmin, bmax, cs, ch)) {
        error = "out of memory";
        return nullptr;
    }
    // Clearance and radius round up and climb rounds down, so rounding never lets the agent
    // through a tighter place or up a higher step than configured. The defaults give 15, 4 and 3
    // cells.
    const int walkableHeight = static_cast<int>(std::ceil(cfg.agentHeight / ch));
    const int walkableClimb = static_cast<int>(std::floor(cfg.agentMaxClimb / ch));
    const int walkableRadius = static_cast<int>(std::ceil(cfg.agentRadius / cs));

    std::vector<Span> spans;
    SolidSpans(g, *r.hf, cfg.agentMaxSlope, spans);
    // The scratch field has the same origin and size as the real one, so column indices can be
    // copied over unchanged.
    if (!g.tris.empty()) {
        r.scratch = rcAllocHeightfield();
        if (!r.scratch || !rcCreateHeightfield(&ctx, *r.scratch, w, h, bmin, bmax, cs, ch) ||
            !rcRasterizeTriangles(&ctx, g.verts.data(), static_cast<int>(g.verts.size() / 3), g.tris.data(),
                                  g.areas.data(), static_cast<int>(g.areas.size()), *r.scratch, walkableClimb)) {
            error = "the mesh colliders could not be rasterized";
            return nullptr;
        }
        for (int z = 0; z < h; ++z)
            for (int x = 0; x < w; ++x)
                for (const rcSpan* s = r.scratch->spans[x + z * w]; s; s = s->next)
                    spans.push_back({x, z, static_cast<unsigned short>(s->smin), static_cast<unsigned short>(s->smax),
                                     static_cast<unsigned char>(s->area)});
    }
    // Stable, so spans with equal tops keep their order of collection, solids before meshes.
    std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.smax < b.smax; });
    for (const Span& s : spans)
        if (!rcAddSpan(&ctx, *r.hf, s.x, s.z, s.smin, s.smax, s.area, walkableClimb)) {
            error = "out of memory";
            return nullptr;
        }

    // This filter can turn blocked spans walkable when they are within a climb of a walkable one
    // below, so it runs before the two that take away ledges and spots without headroom.
    rcFilterLowHangingWalkableObstacles(&ctx, walkableClimb, *r.hf);
    rcFilterLedgeSpans(&ctx, walkableHeight, walkableClimb, *r.hf);
    rcFilterWalkableLowHeightSpans(&ctx, walkableHeight, *r.hf);
    // Each step reads what the one before it wrote, and the chain stops at the first failure.
    // Erosion precedes the regions so that these form only where the agent's centre can be. Areas
    // and lengths are converted to cells: 4 m² at 0.2 m is about 100 cells, and the 12 m edge
    // limit is 60.
    if (!rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *r.hf, *r.chf) ||
        !rcErodeWalkableArea(&ctx, walkableRadius, *r.chf) || !rcBuildDistanceField(&ctx, *r.chf) ||
        !rcBuildRegions(&ctx, *r.chf, 0, static_cast<int>(cfg.minRegionArea / (cs * cs)), 400) ||
        !rcBuildContours(&ctx, *r.chf, 1.3f, static_cast<int>(12.0f / cs), *r.cset) ||
        !rcBuildPolyMesh(&ctx, *r.cset, DT_VERTS_PER_POLYGON, *r.pmesh) ||
        !rcBuildPolyMeshDetail(&ctx, *r.pmesh, *r.chf, cs * 6, ch, *r.dmesh)) {
        error = "Recast could not build the mesh";
        return nullptr;
    }
    // Checked separately because Detour refuses an empty mesh, and this message tells the user
    // more.
    if (r.pmesh->npolys == 0) {
        error = "no walkable surface is left (is the floor on a walkable layer, and wider than the agent?)";
        return nullptr;
    }
    // Recast leaves the polygon flags to the caller; without this the query filter would reject
    // the whole mesh.
    for (int i = 0; i < r.pmesh->npolys; ++i) r.pmesh->flags[i] = r.pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    // Only borrows the arrays in `r`; dtCreateNavMeshData copies them into its own block, so `r`
    // may go at the end. Fields left zero mean no off-mesh links.
    dtNavMeshCreateParams p{};
    p.verts = r.pmesh->verts;
    p.vertCount = r.pmesh->nverts;
    p.polys = r.pmesh->polys;
    p.polyAreas = r.pmesh->areas;
    p.polyFlags = r.pmesh->flags;
    p.polyCount = r.pmesh->npolys;
    p.nvp = r.pmesh->nvp;
    p.detailMeshes = r.dmesh->meshes;
    p.detailVerts = r.dmesh->verts;
    p.detailVertsCount = r.dmesh->nverts;
    p.detailTris = r.dmesh->tris;
    p.detailTriCount = r.dmesh->ntris;
    // These three are in world units, unlike the cell counts given to Recast above.
    p.walkableHeight = cfg.agentHeight;
    p.walkableRadius = cfg.agentRadius;
    p.walkableClimb = cfg.agentMaxClimb;
    rcVcopy(p.bmin, r.pmesh->bmin);
    rcVcopy(p.bmax, r.pmesh->bmax);
    p.cs = cs;
    p.ch = ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) {
        error = "Detour could not take the mesh";
        return nullptr;
    }
    // From here an early return frees the Detour objects through Impl's destructor.
    auto impl = std::make_unique<NavMesh::Impl>();
    impl->mesh = dtAllocNavMesh();
    impl->query = dtAllocNavMeshQuery();
    if (!impl->mesh || !impl->query) {
        dtFree(data);
        error = "out of memory";
        return nullptr;
    }
    // With DT_TILE_FREE_DATA the mesh takes ownership of `data` once init succeeds. Until then it
    // must be freed here, and afterwards it must not be.
    if (dtStatusFailed(impl->mesh->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);
        error = "Detour could not load the mesh";
        return nullptr;
    }
    // 4096 is the number of search nodes; a search that runs out of them yields a path to the best
    // polygon found so far.
    if (dtStatusFailed(impl->query->init(impl->mesh, 4096))) {
        error = "Detour could not make a query";
        return nullptr;
    }
    impl->polys = r.pmesh->npolys;
    return impl;
}

}  // namespace

NavMesh::NavMesh(World& world) : world_(world) {}
NavMesh::~NavMesh() = default;

NavMesh& NavMesh::Of(World& world) {
    if (auto* n = world.GetSystem<NavMesh>()) return *n;
    return *static_cast<NavMesh*>(world.AdoptSystem(std::make_unique<NavMesh>(world)));
}

// Resetting the request flag as well lets the next agent that needs a mesh trigger a build again.
void NavMesh::Clear() {
    impl_.reset();
    buildRequested_ = false;
}

bool NavMesh::IsBuilt() const { return impl_ && impl_->mesh; }
int NavMesh::polygonCount() const { return impl_ ? impl_->polys : 0; }

bool NavMesh::Build(const NavMeshConfig& config) { return Finish(CollectStatic(world_, config), config); }

bool NavMesh::BuildFromTriangles(const std::vector<Vector3>& vertices, const std::vector<int>& triangles,
                                 const NavMeshConfig& config) {
    Geometry g;
    // Recast follows the indices without checking them, so they are checked before anything is
    // stored.
    const bool valid = triangles.size() % 3 == 0 &&
                       std::all_of(triangles.begin(), triangles.end(),
                                   [&](int t) { return t >= 0 && static_cast<std::size_t>(t) < vertices.size(); });
    if (valid) {
        for (const Vector3& v : vertices) {
            g.verts.insert(g.verts.end(), {v.x, v.y, v.z});
            g.Grow(v);
        }
        g.tris = triangles;
        // rcMarkWalkableTriangles only raises the area of flat enough triangles, so the rest must
        // start as unwalkable. It goes by the winding: unlike in AddMesh, a triangle facing down
        // is not turned over.
        g.areas.assign(triangles.size() / 3, RC_NULL_AREA);
        rcContext ctx(false);
        rcMarkWalkableTriangles(&ctx, config.agentMaxSlope, g.verts.data(), static_cast<int>(vertices.size()),
                                g.tris.data(), static_cast<int>(g.areas.size()), g.areas.data());
    }
    // Bad input also goes through Finish, so it drops the old mesh and is logged like any other
    // failure.
    return Finish(std::move(g), config, valid ? "" : "a triangle index is out of range");
}

// The request flag is set whatever the outcome, which keeps agents from starting a failed build
// again every frame. The measured time leaves out collecting the colliders, which is done before
// the call.
bool NavMesh::Finish(Geometry&& g, const NavMeshConfig& config, const std::string& inputError) {
    const auto started = std::chrono::steady_clock::now();
    impl_.reset();
    buildRequested_ = true;
    config_ = config;
    lastError_ = inputError;
    if (lastError_.empty()) impl_ = BuildMesh(g, config, lastError_);
    buildMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    if (!impl_) {
        Debug::LogError("Navigation mesh not built: " + lastError_);
        return false;
    }
    return true;
}

std::optional<Vector3> NavMesh::SamplePosition(const Vector3& p, float maxDistance) const {
    if (!IsBuilt()) return std::nullopt;
    const float center[3] = {p.x, p.y, p.z};
    const float extents[3] = {maxDistance, std::max(maxDistance, kVerticalReach), maxDistance};
    dtPolyRef ref = 0;
    float nearest[3];
    // The search succeeds with a zero reference when the box holds no polygon, so both must be
    // tested.
    if (dtStatusFailed(impl_->query->findNearestPoly(center, extents, &impl_->filter, &ref, nearest)) || !ref)
        return std::nullopt;
    const Vector3 n(nearest[0], nearest[1], nearest[2]);
    // The search box reaches farther at its corners than maxDistance. With a limit of 5, a point 4
    // m off in both x and z is in the box but 5.66 m away, and is refused.
    const float dx = n.x - p.x, dz = n.z - p.z;
    if (dx * dx + dz * dz > maxDistance * maxDistance) return std::nullopt;
    return n;
}

NavMeshPathStatus NavMesh::CalculatePath(const Vector3& from, const Vector3& to, std::vector<Vector3>& corners) const {
    corners.clear();
    if (!IsBuilt()) return NavMeshPathStatus::Invalid;
    // The method is const, yet the search writes to the query's node pool, so two searches must
    // not run at once on the same mesh.
    dtNavMeshQuery& q = *impl_->query;
    // Lets an agent pushed slightly off the mesh still find its start: 2.4 m with the default
    // radius, never under 2 m.
    const float reach = std::max(2.0f, config_.agentRadius * 4);
    const float extents[3] = {reach, kVerticalReach, reach};
    const float a[3] = {from.x, from.y, from.z}, b[3] = {to.x, to.y, to.z};
    dtPolyRef startRef = 0, endRef = 0;
    float start[3], end[3];
    if (dtStatusFailed(q.findNearestPoly(a, extents, &impl_->filter, &startRef, start)) || !startRef ||
        dtStatusFailed(q.findNearestPoly(b, extents, &impl_->filter, &endRef, end)) || !endRef)
        return NavMeshPathStatus::Invalid;
    dtPolyRef polys[kMaxPathPolys];
    int npolys = 0;
    if (dtStatusFailed(q.findPath(startRef, endRef, start, end, &impl_->filter, polys, &npolys, kMaxPathPolys)) || npolys == 0)
        return NavMeshPathStatus::Invalid;
    // When the destination cannot be reached, findPath still succeeds with a corridor to the
    // polygon closest to it. The end is then moved onto that last polygon, so the final corner is
    // a point the agent can get to.
    const bool complete = polys[npolys - 1] == endRef;
    if (!complete) q.closestPointOnPoly(polys[npolys - 1], end, end, nullptr);
    float straight[kMaxCorners * 3];
    int nstraight = 0;
    // Pulls the corridor tight, leaving the start, the turning points and the end.
    if (dtStatusFailed(q.findStraightPath(start, end, polys, npolys, straight, nullptr, nullptr, &nstraight, kMaxCorners)) ||
        nstraight == 0)
        return NavMeshPathStatus::Invalid;
    corners.reserve(static_cast<std::size_t>(nstraight));
    for (int i = 0; i < nstraight; ++i) corners.emplace_back(straight[3 * i], straight[3 * i + 1], straight[3 * i + 2]);
    return complete ? NavMeshPathStatus::Complete : NavMeshPathStatus::Partial;
}

}  // namespace vx::engine
