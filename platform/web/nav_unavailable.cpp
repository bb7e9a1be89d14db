// Recast/Detour for the web build, until its source can be had: this machine's Debian
// mirror answers 404 for the recastnavigation source archive (scripts/web-deps.sh). Every
// build and query fails the way the real library reports a failure, so the game runs with
// no navigation mesh (it logs that once per mesh) instead of stopping the page.
#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <cfloat>

// The one piece the game uses that is plain data: the default filter visits every polygon.
dtQueryFilter::dtQueryFilter() : m_includeFlags(0xffff), m_excludeFlags(0) {
    for (float& cost : m_areaCost) cost = 1.0f;
}

void rcCalcBounds(const float* verts, int nv, float* bmin, float* bmax) {
    for (int k = 0; k < 3; ++k) {
        bmin[k] = nv > 0 ? verts[k] : 0.0f;
        bmax[k] = bmin[k];
    }
    for (int i = 1; i < nv; ++i)
        for (int k = 0; k < 3; ++k) {
            bmin[k] = verts[i * 3 + k] < bmin[k] ? verts[i * 3 + k] : bmin[k];
            bmax[k] = verts[i * 3 + k] > bmax[k] ? verts[i * 3 + k] : bmax[k];
        }
}

void rcCalcGridSize(const float* bmin, const float* bmax, float cs, int* w, int* h) {
    *w = static_cast<int>((bmax[0] - bmin[0]) / cs + 0.5f);
    *h = static_cast<int>((bmax[2] - bmin[2]) / cs + 0.5f);
}

// Allocation "fails": the mesh builder stops at its first step and reports it.
rcHeightfield* rcAllocHeightfield() { return nullptr; }
rcCompactHeightfield* rcAllocCompactHeightfield() { return nullptr; }
rcContourSet* rcAllocContourSet() { return nullptr; }
rcPolyMesh* rcAllocPolyMesh() { return nullptr; }
rcPolyMeshDetail* rcAllocPolyMeshDetail() { return nullptr; }
void rcFreeHeightField(rcHeightfield*) {}
void rcFreeCompactHeightfield(rcCompactHeightfield*) {}
void rcFreeContourSet(rcContourSet*) {}
void rcFreePolyMesh(rcPolyMesh*) {}
void rcFreePolyMeshDetail(rcPolyMeshDetail*) {}
bool rcCreateHeightfield(rcContext*, rcHeightfield&, int, int, const float*, const float*, float, float) {
    return false;
}
bool rcRasterizeTriangles(rcContext*, const float*, const int, const int*, const unsigned char*, const int,
                          rcHeightfield&, const int) {
    return false;
}
void rcFilterLowHangingWalkableObstacles(rcContext*, const int, rcHeightfield&) {}
void rcFilterLedgeSpans(rcContext*, const int, const int, rcHeightfield&) {}
void rcFilterWalkableLowHeightSpans(rcContext*, int, rcHeightfield&) {}
bool rcBuildCompactHeightfield(rcContext*, const int, const int, rcHeightfield&, rcCompactHeightfield&) {
    return false;
}
bool rcErodeWalkableArea(rcContext*, int, rcCompactHeightfield&) { return false; }
bool rcBuildDistanceField(rcContext*, rcCompactHeightfield&) { return false; }
bool rcBuildRegions(rcContext*, rcCompactHeightfield&, const int, const int, const int) { return false; }
bool rcBuildContours(rcContext*, rcCompactHeightfield&, const float, const int, rcContourSet&, const int) {
    return false;
}
bool rcBuildPolyMesh(rcContext*, rcContourSet&, const int, rcPolyMesh&) { return false; }
bool rcBuildPolyMeshDetail(rcContext*, const rcPolyMesh&, const rcCompactHeightfield&, const float, const float,
                           rcPolyMeshDetail&) {
    return false;
}

bool dtCreateNavMeshData(dtNavMeshCreateParams*, unsigned char**, int*) { return false; }
void dtFree(void*) {}
dtNavMesh* dtAllocNavMesh() { return nullptr; }
void dtFreeNavMesh(dtNavMesh*) {}
dtNavMeshQuery* dtAllocNavMeshQuery() { return nullptr; }
void dtFreeNavMeshQuery(dtNavMeshQuery*) {}

// Never reached (no mesh or query is ever made), but linked by the game's navigation code.
dtStatus dtNavMesh::init(const dtNavMeshParams*) { return DT_FAILURE; }
dtStatus dtNavMesh::addTile(unsigned char*, int, int, dtTileRef, dtTileRef*) { return DT_FAILURE; }
void dtNavMesh::getTileAndPolyByRefUnsafe(const dtPolyRef, const dtMeshTile** tile, const dtPoly** poly) const {
    *tile = nullptr;
    *poly = nullptr;
}
dtStatus dtNavMeshQuery::init(const dtNavMesh*, const int) { return DT_FAILURE; }
dtStatus dtNavMeshQuery::findNearestPoly(const float*, const float*, const dtQueryFilter*, dtPolyRef* ref,
                                         float*) const {
    if (ref) *ref = 0;
    return DT_FAILURE;
}
dtStatus dtNavMeshQuery::findPath(dtPolyRef, dtPolyRef, const float*, const float*, const dtQueryFilter*, dtPolyRef*,
                                  int* count, const int) const {
    if (count) *count = 0;
    return DT_FAILURE;
}
dtStatus dtNavMeshQuery::findStraightPath(const float*, const float*, const dtPolyRef*, const int, float*,
                                          unsigned char*, dtPolyRef*, int* count, const int, const int) const {
    if (count) *count = 0;
    return DT_FAILURE;
}
dtStatus dtNavMeshQuery::closestPointOnPoly(dtPolyRef, const float*, float*, bool*) const { return DT_FAILURE; }
dtStatus dtNavMeshQuery::getPolyHeight(dtPolyRef, const float*, float*) const { return DT_FAILURE; }
dtStatus dtNavMeshQuery::moveAlongSurface(dtPolyRef, const float*, const float*, const dtQueryFilter*, float*,
                                          dtPolyRef*, int* count, const int) const {
    if (count) *count = 0;
    return DT_FAILURE;
}
dtStatus dtNavMeshQuery::raycast(dtPolyRef, const float*, const float*, const dtQueryFilter*, float* t, float*,
                                 dtPolyRef*, int* count, const int) const {
    if (t) *t = FLT_MAX;
    if (count) *count = 0;
    return DT_FAILURE;
}
