// The navigation mesh without Recast/Detour, for builds that lack them (the browser's):
// the level's triangles rasterised into columns of solid spans, the tops an agent fits on
// kept as cells, eroded by the agent's radius; A* over the cells, then string pulling by
// line of sight along the cells. Each cell is one "polygon" of the mesh's API.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <queue>

#include "engine/nav/nav_ground.hpp"
#include "engine/nav/nav_mesh.hpp"

namespace engine {

namespace {

constexpr int kNone = -1;
// Directions between cells: -x, +z, +x, -z; (d + 1) % 4 turns a quarter.
constexpr int kDx[4] = {-1, 0, 1, 0};
constexpr int kDz[4] = {0, 1, 0, -1};
// More columns than this would not fit a phone's memory.
constexpr std::size_t kMaxColumns = std::size_t{1} << 24;
// Points are kept this far inside their cell, so a point never sits on the line
// between two cells and always belongs to the one it was given with.
constexpr float kInset = 1e-4f;

struct RawSpan {
    std::uint32_t column;
    float lo, hi;
    bool walkable;
};

// The y range of a triangle within an x/z rectangle, clipping it to the rectangle.
bool clippedYRange(const Vec3 (&tri)[3], float x0, float z0, float x1, float z1, float& lo, float& hi) {
    Vec3 a[8], b[8];
    int n = 3;
    std::copy(std::begin(tri), std::end(tri), a);
    auto clip = [](const Vec3* in, int count, Vec3* out, bool alongX, float bound, float sign) {
        int m = 0;
        for (int i = 0; i < count; ++i) {
            const Vec3 p = in[i], q = in[(i + 1) % count];
            const float dp = sign * ((alongX ? p.x : p.z) - bound), dq = sign * ((alongX ? q.x : q.z) - bound);
            if (dp >= 0) out[m++] = p;
            if ((dp >= 0) != (dq >= 0)) {
                const float t = dp / (dp - dq);
                out[m++] = p + (q - p) * t;
            }
        }
        return m;
    };
    n = clip(a, n, b, true, x0, 1);
    n = clip(b, n, a, true, x1, -1);
    n = clip(a, n, b, false, z0, 1);
    n = clip(b, n, a, false, z1, -1);
    if (n == 0) return false;
    lo = hi = a[0].y;
    for (int i = 1; i < n; ++i) lo = std::min(lo, a[i].y), hi = std::max(hi, a[i].y);
    return true;
}

struct Cell {
    int x = 0, z = 0;
    float y = 0;        // the top of the solid an agent stands on
    float ceiling = 0;  // the bottom of the next solid above, or +inf
    int next[4] = {kNone, kNone, kNone, kNone};
};

}  // namespace

struct NavMesh::Impl {
    NavMeshSettings settings;
    std::string error;
    nav::Ground ground;
    float minX = 0, minZ = 0, cs = 0.2f;
    int width = 0, depth = 0;
    std::vector<Cell> cells;
    std::vector<int> columnStart;  // cells of column c: [columnStart[c], columnStart[c + 1])
    int tiles = 0;

    // One search's state, reused: a stamp marks what belongs to the current search.
    mutable std::vector<float> cost;
    mutable std::vector<int> parent;
    mutable std::vector<std::uint32_t> seen, closed;
    mutable std::uint32_t stamp = 0;

    bool fail(std::string why) {
        cells.clear();
        columnStart.clear();
        ground = nav::Ground{};
        tiles = width = depth = 0;
        error = std::move(why);
        return false;
    }

    float cellX0(int x) const { return minX + static_cast<float>(x) * cs; }
    float cellZ0(int z) const { return minZ + static_cast<float>(z) * cs; }
    Vec3 center(int c) const {
        const Cell& k = cells[static_cast<std::size_t>(c)];
        return {cellX0(k.x) + cs / 2, k.y, cellZ0(k.z) + cs / 2};
    }
    // p moved inside cell c's square, on the ground.
    Vec3 inside(int c, Vec3 p) const {
        const Cell& k = cells[static_cast<std::size_t>(c)];
        const float inset = std::min(kInset, cs / 4);
        p.x = std::clamp(p.x, cellX0(k.x) + inset, cellX0(k.x) + cs - inset);
        p.z = std::clamp(p.z, cellZ0(k.z) + inset, cellZ0(k.z) + cs - inset);
        p.y = k.y;
        return grounded(p);
    }
    // The cell's top is the highest solid in it, up to a step or a slope's rise above the
    // ground at one point of it.
    Vec3 grounded(Vec3 p) const {
        const float below = settings.agentClimb + cs * 1.5f + 0.02f;
        float y = 0;
        if (ground.heightAt(p.x, p.z, p.y - below, p.y + 0.02f, y)) p.y = y;
        return p;
    }
    int diagonal(int c, int a, int b) const {
        const Cell& k = cells[static_cast<std::size_t>(c)];
        if (k.next[a] == kNone || k.next[b] == kNone) return kNone;
        int via1 = cells[static_cast<std::size_t>(k.next[a])].next[b];
        int via2 = cells[static_cast<std::size_t>(k.next[b])].next[a];
        return via1 != kNone && via1 == via2 ? via1 : kNone;
    }

    struct Walk {
        int cell;
        Vec3 point;
        bool blocked;
    };
    // Walks from p in cell c straight towards `to` (flat), cell to cell over their links.
    // Sliding, a blocked crossing stops only the motion across it; otherwise it ends the walk.
    Walk walk(int c, Vec3 p, Vec3 to, bool slide) const;

    bool rasterize(const TriangleMesh& geometry, const std::vector<unsigned char>& walkable,
                   std::vector<RawSpan>& spans) const;
    void makeCells(std::vector<RawSpan>& spans);
    void link();
    void erode();
    void dropIslands();
    void compact(const std::vector<char>& keep);
    int search(int from, int goal, Vec3 goalPoint, bool& reached) const;
};

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
NavMesh::~NavMesh() = default;
NavMesh::NavMesh(NavMesh&&) noexcept = default;
NavMesh& NavMesh::operator=(NavMesh&&) noexcept = default;

void NavMesh::clear() {
    impl_->fail("");
    impl_->error.clear();
}

bool NavMesh::empty() const { return impl_->cells.empty(); }
const std::string& NavMesh::error() const { return impl_->error; }
const NavMeshSettings& NavMesh::settings() const { return impl_->settings; }
int NavMesh::tileCount() const { return impl_->tiles; }
int NavMesh::polygonCount() const { return static_cast<int>(impl_->cells.size()); }

bool NavMesh::Impl::rasterize(const TriangleMesh& geometry, const std::vector<unsigned char>& walkable,
                              std::vector<RawSpan>& spans) const {
    auto cellOf = [](float v, float origin, float size, int count) {
        return std::clamp(static_cast<int>(std::floor((v - origin) / size)), 0, count - 1);
    };
    const std::size_t triCount = geometry.indices.size() / 3;
    for (std::size_t t = 0; t < triCount; ++t) {
        const Vec3 tri[3] = {geometry.vertices[static_cast<std::size_t>(geometry.indices[t * 3])],
                             geometry.vertices[static_cast<std::size_t>(geometry.indices[t * 3 + 1])],
                             geometry.vertices[static_cast<std::size_t>(geometry.indices[t * 3 + 2])]};
        const float lx = std::min({tri[0].x, tri[1].x, tri[2].x}), hx = std::max({tri[0].x, tri[1].x, tri[2].x});
        const float lz = std::min({tri[0].z, tri[1].z, tri[2].z}), hz = std::max({tri[0].z, tri[1].z, tri[2].z});
        // A triangle ending exactly on the line between two cells stays out of the second.
        const int x0 = cellOf(lx, minX, cs, width), z0 = cellOf(lz, minZ, cs, depth);
        const int x1 = std::max(x0, cellOf(std::nextafter(hx, lx), minX, cs, width));
        const int z1 = std::max(z0, cellOf(std::nextafter(hz, lz), minZ, cs, depth));
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                float lo = 0, hi = 0;
                if (!clippedYRange(tri, cellX0(x), cellZ0(z), cellX0(x) + cs, cellZ0(z) + cs, lo, hi)) continue;
                spans.push_back({static_cast<std::uint32_t>(z * width + x), lo, hi, walkable[t] != 0});
            }
    }
    return !spans.empty();
}

void NavMesh::Impl::makeCells(std::vector<RawSpan>& spans) {
    std::sort(spans.begin(), spans.end(), [](const RawSpan& a, const RawSpan& b) {
        return a.column != b.column ? a.column < b.column : a.lo < b.lo;
    });
    // Solids that touch or overlap are one; its top is walkable when the highest surface
    // there is, or one within a step of it is (a kerb's side does not spoil the pavement).
    const float touch = settings.cellHeight / 2;
    std::vector<RawSpan> merged;
    for (const RawSpan& s : spans) {
        if (!merged.empty() && merged.back().column == s.column && s.lo <= merged.back().hi + touch) {
            RawSpan& m = merged.back();
            if (std::fabs(s.hi - m.hi) <= settings.agentClimb)
                m.walkable = m.walkable || s.walkable;
            else if (s.hi > m.hi)
                m.walkable = s.walkable;
            m.hi = std::max(m.hi, s.hi);
            continue;
        }
        merged.push_back(s);
    }
    spans.clear();
    spans.shrink_to_fit();
    cells.clear();
    columnStart.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(depth) + 1, 0);
    for (std::size_t i = 0; i < merged.size(); ++i) {
        const RawSpan& s = merged[i];
        const bool last = i + 1 == merged.size() || merged[i + 1].column != s.column;
        const float ceiling = last ? std::numeric_limits<float>::infinity() : merged[i + 1].lo;
        if (!s.walkable || ceiling - s.hi < settings.agentHeight) continue;
        Cell c;
        c.x = static_cast<int>(s.column % static_cast<std::uint32_t>(width));
        c.z = static_cast<int>(s.column / static_cast<std::uint32_t>(width));
        c.y = s.hi;
        c.ceiling = ceiling;
        cells.push_back(c);
        ++columnStart[s.column + 1];
    }
    for (std::size_t c = 1; c < columnStart.size(); ++c) columnStart[c] += columnStart[c - 1];
}

void NavMesh::Impl::link() {
    for (Cell& c : cells) {
        for (int d = 0; d < 4; ++d) {
            c.next[d] = kNone;
            const int nx = c.x + kDx[d], nz = c.z + kDz[d];
            if (nx < 0 || nz < 0 || nx >= width || nz >= depth) continue;
            const std::size_t col =
                static_cast<std::size_t>(nz) * static_cast<std::size_t>(width) + static_cast<std::size_t>(nx);
            float best = std::numeric_limits<float>::max();
            for (int o = columnStart[col]; o < columnStart[col + 1]; ++o) {
                const Cell& n = cells[static_cast<std::size_t>(o)];
                const float rise = std::fabs(n.y - c.y);
                const float headroom = std::min(c.ceiling, n.ceiling) - std::max(c.y, n.y);
                if (rise > settings.agentClimb || headroom < settings.agentHeight || rise >= best) continue;
                best = rise;
                c.next[d] = o;
            }
        }
    }
}

void NavMesh::Impl::erode() {
    // Chamfer distance from the edge in half cells (2 straight, 3 diagonal), two sweeps.
    const std::size_t n = cells.size();
    std::vector<int> dist(n, std::numeric_limits<int>::max() / 2);
    for (std::size_t i = 0; i < n; ++i) {
        const Cell& c = cells[i];
        if (c.next[0] == kNone || c.next[1] == kNone || c.next[2] == kNone || c.next[3] == kNone) dist[i] = 0;
    }
    auto relax = [&](std::size_t i, int d, int e) {
        const int a = cells[i].next[d];
        if (a == kNone) return;
        dist[i] = std::min(dist[i], dist[static_cast<std::size_t>(a)] + 2);
        const int b = cells[static_cast<std::size_t>(a)].next[e];
        if (b != kNone) dist[i] = std::min(dist[i], dist[static_cast<std::size_t>(b)] + 3);
    };
    // Cells are in column order, z then x: the first sweep looks back at -x and -z.
    for (std::size_t i = 0; i < n; ++i) relax(i, 0, 3), relax(i, 3, 2);
    for (std::size_t i = n; i-- > 0;) relax(i, 2, 1), relax(i, 1, 0);
    const int radius = static_cast<int>(std::ceil(settings.agentRadius / cs)) * 2;
    std::vector<char> keep(n);
    for (std::size_t i = 0; i < n; ++i) keep[i] = dist[i] >= radius;
    compact(keep);
}

void NavMesh::Impl::dropIslands() {
    // Islands under about 2 m² are slivers an agent could only be put on, never walk to.
    const std::size_t minCells = static_cast<std::size_t>(std::max(1.0f, 2.0f / (cs * cs)));
    std::vector<int> island(cells.size(), kNone);
    std::vector<char> keep(cells.size(), 0);
    std::vector<int> members;
    for (std::size_t s = 0; s < cells.size(); ++s) {
        if (island[s] != kNone) continue;
        members.assign(1, static_cast<int>(s));
        island[s] = static_cast<int>(s);
        for (std::size_t k = 0; k < members.size(); ++k)
            for (int o : cells[static_cast<std::size_t>(members[k])].next)
                if (o != kNone && island[static_cast<std::size_t>(o)] == kNone) {
                    island[static_cast<std::size_t>(o)] = static_cast<int>(s);
                    members.push_back(o);
                }
        if (members.size() >= minCells)
            for (int m : members) keep[static_cast<std::size_t>(m)] = 1;
    }
    compact(keep);
}

void NavMesh::Impl::compact(const std::vector<char>& keep) {
    std::vector<int> to(cells.size(), kNone);
    std::vector<Cell> kept;
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (keep[i]) {
            to[i] = static_cast<int>(kept.size());
            kept.push_back(cells[i]);
        }
    for (Cell& c : kept)
        for (int& o : c.next) o = o == kNone ? kNone : to[static_cast<std::size_t>(o)];
    std::fill(columnStart.begin(), columnStart.end(), 0);
    for (const Cell& c : kept)
        ++columnStart[static_cast<std::size_t>(c.z) * static_cast<std::size_t>(width) + static_cast<std::size_t>(c.x) +
                      1];
    for (std::size_t c = 1; c < columnStart.size(); ++c) columnStart[c] += columnStart[c - 1];
    cells = std::move(kept);
}

bool NavMesh::build(const TriangleMesh& geometry, const NavMeshSettings& s) {
    clear();
    Impl& m = *impl_;
    m.settings = s;
    if (std::string fault = nav::buildInputFault(geometry, s); !fault.empty()) return m.fail(fault);

    const std::vector<int>& tris = geometry.indices;
    const std::size_t triCount = tris.size() / 3;
    // Walkable by slope whichever way a triangle winds, as with the other mesh.
    const float minUp = std::cos(s.maxSlope * std::numbers::pi_v<float> / 180.0f);
    std::vector<unsigned char> walkable(triCount, 0);
    std::vector<float> triBounds(triCount * 4);
    float maxX = geometry.vertices[0].x, maxZ = geometry.vertices[0].z;
    m.minX = maxX, m.minZ = maxZ;
    for (const Vec3& v : geometry.vertices) {
        m.minX = std::min(m.minX, v.x), m.minZ = std::min(m.minZ, v.z);
        maxX = std::max(maxX, v.x), maxZ = std::max(maxZ, v.z);
    }
    for (std::size_t t = 0; t < triCount; ++t) {
        Vec3 a = geometry.vertices[static_cast<std::size_t>(tris[t * 3])];
        Vec3 b = geometry.vertices[static_cast<std::size_t>(tris[t * 3 + 1])];
        Vec3 c = geometry.vertices[static_cast<std::size_t>(tris[t * 3 + 2])];
        Vec3 n = cross(b - a, c - a);
        float len = n.length();
        if (len > 1e-12f && std::fabs(n.y) >= minUp * len) walkable[t] = 1;
        float* tb = &triBounds[t * 4];
        tb[0] = std::min({a.x, b.x, c.x});
        tb[1] = std::min({a.z, b.z, c.z});
        tb[2] = std::max({a.x, b.x, c.x});
        tb[3] = std::max({a.z, b.z, c.z});
    }
    if (std::find(walkable.begin(), walkable.end(), 1) == walkable.end()) return m.fail("no walkable surface");

    m.cs = s.cellSize;
    const double w = std::max(1.0, std::ceil((static_cast<double>(maxX) - m.minX) / m.cs));
    const double d = std::max(1.0, std::ceil((static_cast<double>(maxZ) - m.minZ) / m.cs));
    if (w * d > static_cast<double>(kMaxColumns))
        return m.fail("level too large: " + std::to_string(static_cast<long long>(w)) + " x " +
                      std::to_string(static_cast<long long>(d)) + " cells");
    m.width = static_cast<int>(w);
    m.depth = static_cast<int>(d);

    std::vector<RawSpan> spans;
    m.rasterize(geometry, walkable, spans);
    m.makeCells(spans);
    m.link();
    m.erode();
    m.link();  // links into eroded cells are gone; the rest are found again
    m.dropIslands();
    if (m.cells.empty()) return m.fail("no walkable surface");

    std::vector<char> tileUsed;
    const int tilesX = (m.width + s.tileCells - 1) / s.tileCells, tilesZ = (m.depth + s.tileCells - 1) / s.tileCells;
    tileUsed.assign(static_cast<std::size_t>(tilesX) * static_cast<std::size_t>(tilesZ), 0);
    for (const Cell& c : m.cells)
        tileUsed[static_cast<std::size_t>(c.z / s.tileCells) * static_cast<std::size_t>(tilesX) +
                 static_cast<std::size_t>(c.x / s.tileCells)] = 1;
    m.tiles = static_cast<int>(std::count(tileUsed.begin(), tileUsed.end(), 1));
    m.ground.build(geometry.vertices, tris, walkable, triBounds);
    m.cost.assign(m.cells.size(), 0);
    m.parent.assign(m.cells.size(), kNone);
    m.seen.assign(m.cells.size(), 0);
    m.closed.assign(m.cells.size(), 0);
    m.stamp = 0;
    return true;
}

NavLocation NavMesh::locate(Vec3 p) const {
    const Impl& m = *impl_;
    if (m.cells.empty()) return {};
    const Vec3 e = m.settings.snapExtents;
    auto column = [&](float v, float origin, int count) {
        return std::clamp(static_cast<int>(std::floor((v - origin) / m.cs)), -1, count);
    };
    const int x0 = std::max(0, column(p.x - e.x, m.minX, m.width));
    const int x1 = std::min(m.width - 1, column(p.x + e.x, m.minX, m.width));
    const int z0 = std::max(0, column(p.z - e.z, m.minZ, m.depth));
    const int z1 = std::min(m.depth - 1, column(p.z + e.z, m.minZ, m.depth));
    int best = kNone;
    float bestD = std::numeric_limits<float>::max(), bestDy = bestD;
    for (int z = z0; z <= z1; ++z) {
        const float cz = std::clamp(p.z, m.cellZ0(z), m.cellZ0(z) + m.cs);
        if (std::fabs(cz - p.z) > e.z) continue;
        for (int x = x0; x <= x1; ++x) {
            const float cx = std::clamp(p.x, m.cellX0(x), m.cellX0(x) + m.cs);
            if (std::fabs(cx - p.x) > e.x) continue;
            const std::size_t col =
                static_cast<std::size_t>(z) * static_cast<std::size_t>(m.width) + static_cast<std::size_t>(x);
            const bool over = cx == p.x && cz == p.z;
            for (int c = m.columnStart[col]; c < m.columnStart[col + 1]; ++c) {
                const float dy = std::fabs(m.cells[static_cast<std::size_t>(c)].y - p.y);
                if (dy > e.y) continue;
                // Straight above or below, a cell within a step counts as right there, so a
                // point on a kerb's edge stays on the kerb; the nearer in height wins a tie.
                const float up = over ? std::max(0.0f, dy - m.settings.agentClimb) : dy;
                const float dist = (cx - p.x) * (cx - p.x) + (cz - p.z) * (cz - p.z) + up * up;
                if (dist > bestD || (dist == bestD && dy >= bestDy)) continue;
                bestD = dist;
                bestDy = dy;
                best = c;
            }
        }
    }
    if (best == kNone) return {};
    return {static_cast<std::uint32_t>(best + 1), m.inside(best, p)};
}

NavMesh::Impl::Walk NavMesh::Impl::walk(int c, Vec3 p, Vec3 to, bool slide) const {
    // Each step crosses into a cell or stops one axis of the motion, so this bounds it.
    const int most = 8 + 2 * static_cast<int>((std::fabs(to.x - p.x) + std::fabs(to.z - p.z)) / cs);
    bool blocked = false;
    for (int step = 0; step < most; ++step) {
        const Cell& k = cells[static_cast<std::size_t>(c)];
        const float dx = to.x - p.x, dz = to.z - p.z;
        const float x0 = cellX0(k.x), z0 = cellZ0(k.z);
        auto exit = [](float d, float from, float lo, float hi) {
            if (d > 0) return std::max(0.0f, (hi - from) / d);
            if (d < 0) return std::max(0.0f, (lo - from) / d);
            return std::numeric_limits<float>::infinity();
        };
        const float tx = exit(dx, p.x, x0, x0 + cs), tz = exit(dz, p.z, z0, z0 + cs);
        if (tx >= 1 && tz >= 1) return {c, {to.x, k.y, to.z}, blocked};
        const bool alongX = tx <= tz;
        const float t = alongX ? tx : tz;
        const int dir = alongX ? (dx > 0 ? 2 : 0) : (dz > 0 ? 1 : 3);
        Vec3 q{p.x + dx * t, k.y, p.z + dz * t};
        if (alongX)
            q.x = dx > 0 ? x0 + cs : x0;
        else
            q.z = dz > 0 ? z0 + cs : z0;
        if (k.next[dir] != kNone) {
            c = k.next[dir];
            p = q;
            continue;
        }
        blocked = true;
        if (!slide) return {c, inside(c, p), true};
        // Against the edge: keep the motion along it, drop the part across it.
        p = inside(c, q);
        if (alongX)
            to.x = p.x;
        else
            to.z = p.z;
    }
    return {c, p, blocked};
}

int NavMesh::Impl::search(int from, int goal, Vec3 goalPoint, bool& reached) const {
    // A* over the cells, eight ways; a diagonal needs both of its straight ways open.
    if (++stamp == 0) {
        std::fill(seen.begin(), seen.end(), 0);
        std::fill(closed.begin(), closed.end(), 0);
        stamp = 1;
    }
    // Octile distance: exact over open ground, eight ways, so the search runs straight at
    // the goal there; a hair over 1 breaks ties towards it instead of widening the front.
    const Cell& goalCell = cells[static_cast<std::size_t>(goal)];
    auto estimate = [&](int c) {
        const Cell& k = cells[static_cast<std::size_t>(c)];
        const float dx = std::fabs(static_cast<float>(k.x - goalCell.x));
        const float dz = std::fabs(static_cast<float>(k.z - goalCell.z));
        return (std::max(dx, dz) + (std::numbers::sqrt2_v<float> - 1) * std::min(dx, dz)) * cs * 1.001f;
    };
    // The reached cell nearest the goal, for a search that cannot get there.
    auto gap = [&](int c) {
        const Cell& k = cells[static_cast<std::size_t>(c)];
        const float cx = std::clamp(goalPoint.x, cellX0(k.x), cellX0(k.x) + cs);
        const float cz = std::clamp(goalPoint.z, cellZ0(k.z), cellZ0(k.z) + cs);
        const float dy = k.y - goalPoint.y;
        return (cx - goalPoint.x) * (cx - goalPoint.x) + (cz - goalPoint.z) * (cz - goalPoint.z) + dy * dy;
    };
    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    cost[static_cast<std::size_t>(from)] = 0;
    parent[static_cast<std::size_t>(from)] = kNone;
    seen[static_cast<std::size_t>(from)] = stamp;
    open.push({estimate(from), from});
    int nearest = from;
    float nearestGap = gap(from);
    while (!open.empty()) {
        const int c = open.top().second;
        open.pop();
        const std::size_t ci = static_cast<std::size_t>(c);
        if (closed[ci] == stamp) continue;
        closed[ci] = stamp;
        if (c == goal) {
            reached = true;
            return goal;
        }
        const float cg = gap(c);
        if (cg < nearestGap) nearestGap = cg, nearest = c;
        const Vec3 here = center(c);
        auto visit = [&](int n) {
            if (n == kNone) return;
            const std::size_t ni = static_cast<std::size_t>(n);
            if (closed[ni] == stamp) return;
            const float step = distance(here, center(n));
            const float total = cost[ci] + step;
            if (seen[ni] == stamp && cost[ni] <= total) return;
            seen[ni] = stamp;
            cost[ni] = total;
            parent[ni] = c;
            open.push({total + estimate(n), n});
        };
        for (int d = 0; d < 4; ++d) {
            visit(cells[ci].next[d]);
            visit(diagonal(c, d, (d + 1) % 4));
        }
    }
    reached = false;
    return nearest;
}

std::vector<Vec3> NavMesh::findPath(Vec3 from, Vec3 to) const { return plan(from, to).corners; }

NavPath NavMesh::plan(Vec3 from, Vec3 to) const { return plan(locate(from), to); }

NavPath NavMesh::plan(const NavLocation& from, Vec3 to) const {
    const Impl& m = *impl_;
    NavPath out;
    out.status = NavPathStatus::Invalid;
    if (m.cells.empty() || !from || from.polygon > m.cells.size()) return out;
    NavLocation end = locate(to);
    if (!end) return out;
    const int start = static_cast<int>(from.polygon) - 1;
    bool reached = false;
    const int last = m.search(start, static_cast<int>(end.polygon) - 1, end.point, reached);
    Vec3 goal = reached ? end.point : m.inside(last, end.point);

    std::vector<int> cells;
    for (int c = last; c != kNone; c = m.parent[static_cast<std::size_t>(c)]) cells.push_back(c);
    std::reverse(cells.begin(), cells.end());
    // String pulling: from each corner, on along the cells as far as a straight walk gets.
    auto pointOf = [&](std::size_t i) { return i + 1 == cells.size() ? goal : m.grounded(m.center(cells[i])); };
    auto clear = [&](int c, Vec3 a, std::size_t i) {
        Impl::Walk w = m.walk(c, a, pointOf(i), false);
        return !w.blocked && w.cell == cells[i];
    };
    out.corners.push_back(from.point);
    int anchor = start;
    Vec3 anchorPoint = from.point;
    std::size_t i = 0;
    const std::size_t finalCell = cells.size() - 1;
    while (i < finalCell) {
        // Galloping, then halving: a handful of straight walks per corner rather than one
        // per cell of a long open stretch.
        std::size_t j = i + 1;
        for (std::size_t step = 1; j < finalCell;) {
            const std::size_t probe = std::min(finalCell, j + step);
            if (clear(anchor, anchorPoint, probe)) {
                j = probe;
                step *= 2;
                continue;
            }
            for (std::size_t bad = probe; j + 1 < bad;) {
                const std::size_t mid = j + (bad - j) / 2;
                if (clear(anchor, anchorPoint, mid))
                    j = mid;
                else
                    bad = mid;
            }
            break;
        }
        if (j < finalCell) {
            anchor = cells[j];
            anchorPoint = pointOf(j);
            out.corners.push_back(anchorPoint);
        }
        i = j;
    }
    out.corners.push_back(goal);
    out.status = reached ? NavPathStatus::Complete : NavPathStatus::Partial;
    out.endPolygon = static_cast<std::uint32_t>(last + 1);
    return out;
}

NavLocation NavMesh::straightTo(const NavLocation& from, Vec3 to) const {
    const Impl& m = *impl_;
    if (m.cells.empty() || !from || from.polygon > m.cells.size()) return {};
    NavLocation end = locate(to);
    if (!end) return {};
    Impl::Walk w = m.walk(static_cast<int>(from.polygon) - 1, from.point, end.point, false);
    if (w.blocked || w.cell != static_cast<int>(end.polygon) - 1) return {};
    return end;
}

NavLocation NavMesh::moveAlong(const NavLocation& from, Vec3 to) const {
    const Impl& m = *impl_;
    if (m.cells.empty() || !from || from.polygon > m.cells.size()) return from;
    const int c = static_cast<int>(from.polygon) - 1;
    Impl::Walk w = m.walk(c, m.inside(c, from.point), to, true);
    return {static_cast<std::uint32_t>(w.cell + 1), m.inside(w.cell, w.point)};
}

}  // namespace engine
