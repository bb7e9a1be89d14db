/*
 * Turns level triangles into a tiled navigation mesh with Recast and answers path queries on it
 * with Detour. A build marks triangles walkable by slope, cuts the level into square tiles, turns
 * each into a block of Detour data, and creates the mesh only once all tiles are done, because the
 * id layout depends on their number and size. Queries start from a location, a polygon id plus a
 * point on it, and move their results onto the exact ground of the source triangles. They share
 * one Detour query object, whose node pool is also read after a failed search, so no other search
 * may run between those two steps.
 */
#include "engine/nav/nav_mesh.hpp"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourNode.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/nav/nav_ground.hpp"

// Polygon ids cross our headers as 32-bit integers.
static_assert(sizeof(dtPolyRef) == sizeof(std::uint32_t));
// The ground lookup takes a zero area as not walkable.
static_assert(RC_NULL_AREA == 0);

namespace engine {

namespace {

// Longest run of polygons a path may cross. Detour cuts a longer one short, so it no longer ends
// in the goal's polygon and plan() treats it as partial.
constexpr int kMaxPathPolys = 1024;
constexpr int kMaxCorners = 256;
// Size of the query's node pool. A search that fills it stops early with DT_OUT_OF_NODES, which
// plan() has to tell apart from a goal that is really cut off.
constexpr int kSearchNodes = 8192;
constexpr int kMaxVisited = 16;
// The one polygon flag in use: buildTile() sets it on walkable polygons and the filter lets only
// polygons with it through, so both sides must agree.
constexpr unsigned short kWalkFlag = 1;
// Detour polygon ids hold salt, tile and polygon bits; 32 bits leave at most 22 for the last two.
constexpr int kTileAndPolyBits = 22;

// The free function is part of the type, so the deleter holds no state and the owning pointers
// below need no function pointer stored beside them.
template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const {
        if (p) Free(p);
    }
};
using Heightfield = std::unique_ptr<rcHeightfield, Freer<rcHeightfield, rcFreeHeightField>>;
using CompactHeightfield = std::unique_ptr<rcCompactHeightfield, Freer<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContourSet = std::unique_ptr<rcContourSet, Freer<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, Freer<rcPolyMesh, rcFreePolyMesh>>;
using PolyMeshDetail = std::unique_ptr<rcPolyMeshDetail, Freer<rcPolyMeshDetail, rcFreePolyMeshDetail>>;
using DetourMesh = std::unique_ptr<dtNavMesh, Freer<dtNavMesh, dtFreeNavMesh>>;
using DetourQuery = std::unique_ptr<dtNavMeshQuery, Freer<dtNavMeshQuery, dtFreeNavMeshQuery>>;

// dtFree takes a void pointer, while Freer needs a function taking exactly T*; this bridges the
// two.
void freeTileData(unsigned char* p) { dtFree(p); }
using TileData = std::unique_ptr<unsigned char, Freer<unsigned char, freeTileData>>;

// Keeps Recast's error lines so a failed build can say why.
class BuildContext final : public rcContext {
public:
    // True switches logging on; without it Recast would not call doLog() and a failed build would
    // have no reason to give.
    BuildContext() : rcContext(true) {}
    std::string errors;

protected:
    // The length is clamped because a negative one would become a huge size in the cast.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category != RC_LOG_ERROR) return;
        if (!errors.empty()) errors += "; ";
        errors.append(msg, static_cast<std::size_t>(std::max(0, len)));
    }
};

void put(float* out, Vec3 v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
Vec3 vec(const float* v) { return {v[0], v[1], v[2]}; }

// The smallest power of two not below v: 5 gives 8, 8 gives 8, and 0 or 1 gives 1.
unsigned nextPow2(unsigned v) {
    unsigned p = 1;
    while (p < v) p <<= 1;
    return p;
}
// The number of bits needed to count up to a power of two: 8 gives 3, 1 gives 0.
int log2Of(unsigned pow2) {
    int b = 0;
    while ((1u << b) < pow2) ++b;
    return b;
}

// One finished tile. Null data after a successful buildTile() means the tile has nothing to walk
// on, which is not an error.
struct BuiltTile {
    TileData data;
    int size = 0;
    int polygons = 0;
};

}  // namespace

// The query keeps a raw pointer to the mesh, so the two are replaced and dropped together; being
// declared after the mesh, the query is also destroyed before it.
struct NavMesh::Impl {
    NavMeshSettings settings;
    DetourMesh mesh;
    DetourQuery query;
    dtQueryFilter filter;
    nav::Ground ground;
    int tiles = 0;
    int polygons = 0;
    std::string error;

    // Undoes whatever part of a build was done, including tiles already added, so a failed mesh
    // counts as empty. Always returns false so that build() can return the call directly. The
    // settings stay those of the failed attempt.
    bool fail(std::string why) {
        mesh.reset();
        query.reset();
        ground = nav::Ground{};
        tiles = polygons = 0;
        error = std::move(why);
        return false;
    }

    // A point of the mesh's surface moved to the ground under it. The surface lies up to a
    // cell height above the ground, and the detail mesh strays up to one more either way.
    Vec3 grounded(Vec3 p) const {
        // With a cell height of 0.1 and p.y at 1.0, ground between 0.78 and 1.12 is accepted. The
        // narrow window keeps a floor above or below from being picked; if nothing lies in it, the
        // point keeps its height.
        const float ch = settings.cellHeight;
        float y = 0;
        if (ground.heightAt(p.x, p.z, p.y - 2 * ch - 0.02f, p.y + ch + 0.02f, y)) p.y = y;
        return p;
    }

    // The ground at p within a polygon; falls back to the closest point when p sits on
    // the polygon's rim, where the exact lookup can miss by a rounding error.
    Vec3 onSurface(dtPolyRef ref, Vec3 p) const {
        float pos[3], h = 0;
        put(pos, p);
        // Only x and z of the point count here: the height comes from the polygon's detail mesh
        // and then from the ground, so callers may pass a rough y. The call fails when the point
        // is outside the polygon seen from above.
        if (dtStatusSucceed(query->getPolyHeight(ref, pos, &h))) return grounded({p.x, h, p.z});
        float closest[3];
        if (dtStatusSucceed(query->closestPointOnPoly(ref, pos, closest, nullptr))) return grounded(vec(closest));
        return p;
    }

    // After a search that could not reach its goal, every polygon it could reach is in the
    // search's node pool: the one closest to the goal, and its closest point.
    dtPolyRef nearestReached(const float* goal, float* nearest) const {
        // Reads what the last findPath() left in the pool, so it must run before another search.
        // Returns 0 and leaves nearest unwritten when no polygon qualifies.
        const dtNodePool* pool = query->getNodePool();
        dtPolyRef best = 0;
        float bestD = std::numeric_limits<float>::max();
        // Detour numbers pool nodes from 1; index 0 stands for no node.
        for (int i = 1; i <= pool->getNodeCount(); ++i) {
            const dtNode* node = pool->getNodeAtIdx(static_cast<unsigned>(i));
            if (!node || !node->id) continue;
            const dtMeshTile* tile = nullptr;
            const dtPoly* poly = nullptr;
            // The unchecked lookup will do, since these ids were put in the pool by a search on
            // this same mesh.
            mesh->getTileAndPolyByRefUnsafe(node->id, &tile, &poly);
            // Its bounding box, first: most polygons are ruled out without the exact test.
            float lo[3], hi[3];
            dtVcopy(lo, &tile->verts[poly->verts[0] * 3]);
            dtVcopy(hi, lo);
            for (int v = 1; v < poly->vertCount; ++v) {
                dtVmin(lo, &tile->verts[poly->verts[v] * 3]);
                dtVmax(hi, &tile->verts[poly->verts[v] * 3]);
            }
            float boxD = 0;
            for (int k = 0; k < 3; ++k) {
                // The distance to the box along one axis, 0 when the goal lies between its sides.
                // For a box from 6 to 8 and a goal at 5 it is max(1, 0, -3) = 1.
                float out = std::max({lo[k] - goal[k], 0.0f, goal[k] - hi[k]});
                boxD += out * out;
            }
            if (boxD >= bestD) continue;
            float p[3];
            if (dtStatusFailed(query->closestPointOnPoly(node->id, goal, p, nullptr))) continue;
            float d = dtVdistSqr(p, goal);
            if (d >= bestD) continue;
            bestD = d;
            best = node->id;
            dtVcopy(nearest, p);
        }
        return best;
    }

    bool buildTile(BuildContext& ctx, const rcConfig& base, int tx, int tz, const std::vector<float>& verts,
                   const std::vector<int>& tris, const std::vector<unsigned char>& areas,
                   const std::vector<float>& triBounds, BuiltTile& out);
};

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) { impl_->filter.setIncludeFlags(kWalkFlag); }
// The destructor and the moves are defined here because Impl is complete only in this file, and
// unique_ptr needs that to delete it.
NavMesh::~NavMesh() = default;
// A moved-from mesh has no Impl, so it may only be destroyed or assigned to.
NavMesh::NavMesh(NavMesh&&) noexcept = default;
NavMesh& NavMesh::operator=(NavMesh&&) noexcept = default;

// Keeps the settings. build() calls this first, so the old mesh is gone even when the new build
// fails.
void NavMesh::clear() {
    impl_->mesh.reset();
    impl_->query.reset();
    impl_->ground = nav::Ground{};
    impl_->tiles = impl_->polygons = 0;
    impl_->error.clear();
}

// The query is the last Detour object build() creates and is dropped on failure, so its presence
// stands for a usable mesh; the path queries test it the same way.
bool NavMesh::empty() const { return !impl_->query; }
const std::string& NavMesh::error() const { return impl_->error; }
const NavMeshSettings& NavMesh::settings() const { return impl_->settings; }
int NavMesh::tileCount() const { return impl_->tiles; }
int NavMesh::polygonCount() const { return impl_->polygons; }

// Runs one tile through Recast: voxels, open space, regions, contours, polygons, then Detour data.
// False means a step failed, with any reason Recast gave in ctx; true with no data in out means
// the tile has no walkable surface.
bool NavMesh::Impl::buildTile(BuildContext& ctx, const rcConfig& base, int tx, int tz, const std::vector<float>& verts,
                              const std::vector<int>& tris, const std::vector<unsigned char>& areas,
                              const std::vector<float>& triBounds, BuiltTile& out) {
    rcConfig cfg = base;
    // With 128 cells of 0.2 m and a border of 5 cells, a tile is 25.6 m wide and the border 1 m,
    // so tile 1 reads geometry from 24.6 to 52.2 m past the level's corner. The y bounds remain
    // the whole level's, so heights in all tiles are counted from the same base.
    const float tileSize = static_cast<float>(cfg.tileSize) * cfg.cs;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    // The tile plus a border, so that obstacles just outside it still erode its edge.
    cfg.bmin[0] = base.bmin[0] + static_cast<float>(tx) * tileSize - border;
    cfg.bmin[2] = base.bmin[2] + static_cast<float>(tz) * tileSize - border;
    cfg.bmax[0] = base.bmin[0] + static_cast<float>(tx + 1) * tileSize + border;
    cfg.bmax[2] = base.bmin[2] + static_cast<float>(tz + 1) * tileSize + border;

    std::vector<int> tileTris;
    std::vector<unsigned char> tileAreas;
    const std::size_t triCount = areas.size();
    for (std::size_t t = 0; t < triCount; ++t) {
        const float* b = &triBounds[t * 4];  // min x, min z, max x, max z
        // Compares x and z only, touching included, so a triangle across a boundary goes to
        // several tiles. Unwalkable triangles are kept too: they are the obstacles.
        if (b[2] < cfg.bmin[0] || b[0] > cfg.bmax[0] || b[3] < cfg.bmin[2] || b[1] > cfg.bmax[2]) continue;
        tileTris.insert(tileTris.end(), tris.begin() + static_cast<std::ptrdiff_t>(t * 3),
                        tris.begin() + static_cast<std::ptrdiff_t>(t * 3 + 3));
        tileAreas.push_back(areas[t]);
    }
    if (tileAreas.empty()) return true;

    Heightfield hf(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) return false;
    if (!rcRasterizeTriangles(&ctx, verts.data(), static_cast<int>(verts.size() / 3), tileTris.data(), tileAreas.data(),
                              static_cast<int>(tileAreas.size()), *hf, cfg.walkableClimb))
        return false;
    // The order matters: the first filter can make low obstacles walkable, while the other two
    // only take walkability away at ledges and under low ceilings, and must judge those added
    // spans as well.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

    CompactHeightfield chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf)) return false;
    // The solid voxels are not needed once the open space is known; freeing them now lowers the
    // peak memory of a tile.
    hf.reset();
    // Pulls the walkable area back from walls and edges by the agent's radius, so that queries can
    // treat the agent as a point. It must come before the regions, which are formed from what is
    // left.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return false;
    // rcBuildRegions grows its regions from this distance field. It also sets the border cells
    // apart, so they yield no polygons that would overlap the neighbouring tile.
    if (!rcBuildDistanceField(&ctx, *chf)) return false;
    if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return false;

    ContourSet cset(rcAllocContourSet());
    if (!cset ||
        !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset, RC_CONTOUR_TESS_WALL_EDGES))
        return false;
    // Erosion or the minimum region size can leave nothing of a tile that did have triangles; that
    // is an empty tile, not a failure.
    if (cset->nconts == 0) return true;

    PolyMesh pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return false;
    if (pmesh->npolys == 0) return true;
    PolyMeshDetail dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return false;

    // Walkability moves from Recast's area to the flag the filter tests, so the flag must be set
    // before the area is overwritten. A single area for all polygons makes them cost the same to
    // cross.
    for (int i = 0; i < pmesh->npolys; ++i) {
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;
        pmesh->areas[i] = 0;
    }

    // These are borrowed pointers into pmesh and dmesh. dtCreateNavMeshData copies everything into
    // one block, so both may be freed on return.
    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Detour wants these three in metres, so they come from the settings and not from the cell
    // counts in cfg.
    params.walkableHeight = settings.agentHeight;
    params.walkableRadius = settings.agentRadius;
    params.walkableClimb = settings.agentClimb;
    params.tileX = tx;
    // Detour's second tile axis is the world's z.
    params.tileY = tz;
    params.tileLayer = 0;
    // Recast has already taken the border off these bounds, so they are the tile's own and not the
    // widened ones in cfg.
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int size = 0;
    // Detour does not log through ctx, so a reason is added by hand for build() to report.
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        ctx.errors += ctx.errors.empty() ? "" : "; ";
        ctx.errors += "tile data could not be created";
        return false;
    }
    out.data.reset(data);
    out.size = size;
    out.polygons = pmesh->npolys;
    return true;
}

// Tiles are first built into a list and added afterwards, since the mesh must be told the tile
// count and the largest polygon count before it accepts any. Any failure goes through fail(), so
// there is never a half-built mesh.
bool NavMesh::build(const TriangleMesh& geometry, const NavMeshSettings& s) {
    clear();
    Impl& m = *impl_;
    // Stored before any tile is built, because buildTile() and grounded() read the settings from
    // here.
    m.settings = s;
    if (std::string fault = nav::buildInputFault(geometry, s); !fault.empty()) return m.fail(fault);

    std::vector<float> verts(geometry.vertices.size() * 3);
    for (std::size_t i = 0; i < geometry.vertices.size(); ++i) put(&verts[i * 3], geometry.vertices[i]);
    const std::vector<int>& tris = geometry.indices;
    const std::size_t triCount = tris.size() / 3;

    // Walkable by slope whichever way a triangle winds: sources disagree on winding, and a
    // closed solid's downward faces only ever sit on the floor or under too little headroom.
    const float minUp = std::cos(s.maxSlope * std::numbers::pi_v<float> / 180.0f);
    std::vector<unsigned char> areas(triCount, RC_NULL_AREA);
    std::vector<float> triBounds(triCount * 4);
    for (std::size_t t = 0; t < triCount; ++t) {
        Vec3 a = geometry.vertices[static_cast<std::size_t>(tris[t * 3])];
        Vec3 b = geometry.vertices[static_cast<std::size_t>(tris[t * 3 + 1])];
        Vec3 c = geometry.vertices[static_cast<std::size_t>(tris[t * 3 + 2])];
        Vec3 n = cross(b - a, c - a);
        float len = n.length();
        // The normal's y over its length is the cosine of the slope; multiplying avoids the
        // division. At a 45 degree limit minUp is about 0.707, so a 30 degree slope (0.866) passes
        // and a 60 degree one (0.5) does not. Triangles with almost no area have no usable normal
        // and stay unwalkable.
        if (len > 1e-12f && std::fabs(n.y) >= minUp * len) areas[t] = RC_WALKABLE_AREA;
        float* tb = &triBounds[t * 4];
        tb[0] = std::min({a.x, b.x, c.x});
        tb[1] = std::min({a.z, b.z, c.z});
        tb[2] = std::max({a.x, b.x, c.x});
        tb[3] = std::max({a.z, b.z, c.z});
    }

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.maxSlope;
    // Height and radius round up and climb rounds down, so voxels never promise more room than the
    // agent has. With 0.3 m cells a radius of 0.4 becomes 2 cells; with a cell height of 0.15 a
    // climb of 0.4 becomes 2 cells, or 0.3 m.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen = static_cast<int>(12.0f / s.cellSize);
    cfg.maxSimplificationError = 1.3f;
    // Islands under about 2 m² are dropped; regions under about 16 m² merge into neighbours.
    cfg.minRegionArea = std::max(1, static_cast<int>(2.0f / (s.cellSize * s.cellSize)));
    // Areas are counted in cells: at 0.2 m a cell covers 0.04 m², so 16 m² is about 400. The lower
    // bound of 1 matters for coarse cells, where the division truncates to 0.
    cfg.mergeRegionArea = std::max(1, static_cast<int>(16.0f / (s.cellSize * s.cellSize)));
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = s.tileCells;
    // Wide enough for erosion to see obstacles a full radius outside the tile, with three cells to
    // spare. A radius of 2 cells gives 5, and a grid of 128 + 2 * 5 = 138 cells a side.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    cfg.detailSampleDist = s.cellSize * 6.0f;
    // grounded() relies on this limit: its search window allows for a detail mesh that strays one
    // cell height, so the two must change together.
    cfg.detailSampleMaxError = s.cellHeight;
    rcCalcBounds(verts.data(), static_cast<int>(geometry.vertices.size()), cfg.bmin, cfg.bmax);

    int gridW = 0, gridH = 0;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &gridW, &gridH);
    // Rounds up so that the last, partly filled tile counts: 300 cells in tiles of 128 give (300 +
    // 127) / 128 = 3. A level too thin for one cell still gets one tile.
    const int tilesX = std::max(1, (gridW + cfg.tileSize - 1) / cfg.tileSize);
    const int tilesZ = std::max(1, (gridH + cfg.tileSize - 1) / cfg.tileSize);

    BuildContext ctx;
    std::vector<BuiltTile> built;
    int maxPolys = 0;
    for (int tz = 0; tz < tilesZ; ++tz) {
        for (int tx = 0; tx < tilesX; ++tx) {
            BuiltTile tile;
            if (!m.buildTile(ctx, cfg, tx, tz, verts, tris, areas, triBounds, tile))
                return m.fail("tile " + std::to_string(tx) + "," + std::to_string(tz) + ": " +
                              (ctx.errors.empty() ? std::string("build step failed") : ctx.errors));
            if (!tile.data) continue;
            maxPolys = std::max(maxPolys, tile.polygons);
            built.push_back(std::move(tile));
        }
    }
    if (built.empty()) return m.fail("no walkable surface");

    // Detour gives tile and polygon numbers whole bits of the id. For 100 tiles of up to 300
    // polygons these are 128 and 512, or 7 + 9 = 16 bits, which fits.
    const unsigned tilesPow2 = nextPow2(static_cast<unsigned>(built.size()));
    const unsigned polysPow2 = nextPow2(static_cast<unsigned>(maxPolys));
    if (log2Of(tilesPow2) + log2Of(polysPow2) > kTileAndPolyBits)
        return m.fail("level too large: " + std::to_string(built.size()) + " tiles of up to " +
                      std::to_string(maxPolys) + " polygons");

    dtNavMeshParams params{};
    // The same corner buildTile() measures from; otherwise tile numbers would not match their
    // positions.
    rcVcopy(params.orig, cfg.bmin);
    params.tileWidth = static_cast<float>(cfg.tileSize) * cfg.cs;
    params.tileHeight = params.tileWidth;
    params.maxTiles = static_cast<int>(tilesPow2);
    params.maxPolys = static_cast<int>(polysPow2);
    m.mesh.reset(dtAllocNavMesh());
    if (!m.mesh || dtStatusFailed(m.mesh->init(&params))) return m.fail("navigation mesh could not be set up");
    for (BuiltTile& tile : built) {
        // Ownership passes to the mesh only when this succeeds. On failure the tile's own pointer
        // still frees the block, so the release must come after the check.
        if (dtStatusFailed(m.mesh->addTile(tile.data.get(), tile.size, DT_TILE_FREE_DATA, 0, nullptr)))
            return m.fail("tile could not be added");
        tile.data.release();  // the mesh owns it now
        ++m.tiles;
        m.polygons += tile.polygons;
    }
    m.query.reset(dtAllocNavMeshQuery());
    if (!m.query || dtStatusFailed(m.query->init(m.mesh.get(), kSearchNodes)))
        return m.fail("navigation query could not be set up");
    m.ground.build(geometry.vertices, tris, areas, triBounds);
    return true;
}

NavLocation NavMesh::locate(Vec3 p) const {
    const Impl& m = *impl_;
    if (!m.query) return {};
    float center[3], extents[3], nearest[3];
    put(center, p);
    put(extents, m.settings.snapExtents);
    dtPolyRef ref = 0;
    // Finding nothing within the extents counts as success in Detour and leaves ref at 0, hence
    // both tests.
    if (dtStatusFailed(m.query->findNearestPoly(center, extents, &m.filter, &ref, nearest)) || ref == 0) return {};
    return {ref, m.grounded(vec(nearest))};
}

std::vector<Vec3> NavMesh::findPath(Vec3 from, Vec3 to) const { return plan(from, to).corners; }

NavPath NavMesh::plan(Vec3 from, Vec3 to) const { return plan(locate(from), to); }

// Finds the run of polygons first and pulls a straight line through it second. The status starts
// as Invalid, so each early return reports no path without further work.
NavPath NavMesh::plan(const NavLocation& from, Vec3 to) const {
    const Impl& m = *impl_;
    NavPath out;
    out.status = NavPathStatus::Invalid;
    if (!m.query || !from) return out;
    NavLocation end = locate(to);
    if (!end) return out;

    float start[3], goal[3];
    put(start, from.point);
    put(goal, end.point);
    dtPolyRef polys[kMaxPathPolys];
    int polyCount = 0;
    dtStatus st =
        m.query->findPath(from.polygon, end.polygon, start, goal, &m.filter, polys, &polyCount, kMaxPathPolys);
    if (dtStatusFailed(st) || polyCount == 0) return out;
    // Detour also reports success when it cannot reach the goal; only the last polygon shows it.
    const bool partial = polys[polyCount - 1] != end.polygon;
    if (partial) {
        // Detour ends a cut-off search in the polygon whose way in lay nearest the goal, which
        // with large polygons can be metres from the reachable point nearest it; find that point.
        float nearest[3];
        // When the nodes ran out, the pool holds just the part searched so far, so Detour's own
        // end is kept. With best at 0, the closest point is worked out in the else branch below.
        dtPolyRef best = dtStatusDetail(st, DT_OUT_OF_NODES) ? 0 : m.nearestReached(goal, nearest);
        if (best && best != polys[polyCount - 1]) {
            int count = 0;
            // Searches again to get the polygons leading to the better end. This overwrites the
            // node pool, but nearest has already been copied out of it.
            st = m.query->findPath(from.polygon, best, start, nearest, &m.filter, polys, &count, kMaxPathPolys);
            if (dtStatusFailed(st) || count == 0) return out;
            polyCount = count;
        } else if (dtStatusFailed(m.query->closestPointOnPoly(polys[polyCount - 1], goal, nearest, nullptr))) {
            return out;
        }
        put(goal, m.grounded(vec(nearest)));
    }

    float points[kMaxCorners * 3];
    unsigned char flags[kMaxCorners];
    dtPolyRef refs[kMaxCorners];
    int count = 0;
    st = m.query->findStraightPath(start, goal, polys, polyCount, points, flags, refs, &count, kMaxCorners, 0);
    if (dtStatusFailed(st) || count == 0) return out;
    out.corners.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Corners come at the coarse mesh's height (Detour re-clamps even the end we gave it).
        Vec3 p = vec(&points[i * 3]);
        // Detour gives the final corner no polygon (ref 0), so that one can only be dropped to the
        // ground from the height it has.
        out.corners.push_back(refs[i] ? m.onSurface(refs[i], p) : m.grounded(p));
    }
    out.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
    out.endPolygon = polys[polyCount - 1];
    return out;
}

// Casts a ray over the mesh from polygon to polygon, without using the node pool's search. A ray
// crossing more than 64 polygons outgrows the buffer and counts as blocked.
NavLocation NavMesh::straightTo(const NavLocation& from, Vec3 to) const {
    const Impl& m = *impl_;
    if (!m.query || !from) return {};
    NavLocation end = locate(to);
    if (!end) return {};
    float start[3], goal[3], t = 0, normal[3];
    put(start, from.point);
    put(goal, end.point);
    dtPolyRef visited[kMaxVisited * 4];
    int visitedCount = 0;
    dtStatus st =
        m.query->raycast(from.polygon, start, goal, &m.filter, &t, normal, visited, &visitedCount, kMaxVisited * 4);
    // t stays at its largest value when nothing stopped the ray.
    if (dtStatusFailed(st) || t < std::numeric_limits<float>::max() || visitedCount == 0 ||
        visited[visitedCount - 1] != end.polygon)
        return {};
    return end;
}

// Steps through neighbouring polygons from the known one, so no nearest-point lookup is needed and
// the target itself may lie off the mesh. Without a mesh, a valid start or a result, the start
// comes back unchanged and the caller stays put.
NavLocation NavMesh::moveAlong(const NavLocation& from, Vec3 to) const {
    const Impl& m = *impl_;
    if (!m.query || !from) return from;
    float start[3], end[3], result[3];
    put(start, from.point);
    put(end, to);
    dtPolyRef visited[kMaxVisited];
    int visitedCount = 0;
    dtStatus st =
        m.query->moveAlongSurface(from.polygon, start, end, &m.filter, result, visited, &visitedCount, kMaxVisited);
    if (dtStatusFailed(st) || visitedCount == 0) return from;
    // The last polygon visited is the one the result lies in. Detour does not put the result at
    // the surface's height, so onSurface() does.
    dtPolyRef ref = visited[visitedCount - 1];
    return {ref, m.onSurface(ref, vec(result))};
}

}  // namespace engine
