// The static boxes (and the broadphase's bounds) as flat arrays. The vector loops below run over
// every box without branches, so that the compiler turns them into vector code (SSE2 on x86-64,
// NEON on aarch64); the arithmetic per box is the ray query's own (PhysicsWorld.cpp), in the
// same order.
#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsInternal.h"

namespace Engine {

namespace {
constexpr size_t kLanes = 8;
// The static boxes' grid over the floor plane: cells of at least this size, grown by the
// margin on every side (so a search box up to the margin across fits in the cell of its low
// corner), at most this many along each axis.
constexpr float kGridCell = 2.0f;
constexpr float kGridMargin = 1.0f;
constexpr int kGridMostCells = 64;

// One axis of the ray's slab test against a box: the entry is the latest near side, the exit
// the earliest far side; an axis the ray runs along misses unless the ray lies between its
// sides. Flags combine with & and |, not && and ||: no branches.
[[gnu::always_inline]] inline void Slab(float o, float d, float h, float& near, float& far, int& miss, int& entered) {
    const int along = std::abs(d) < 1e-9f;
    miss |= along & (std::abs(o) > h);
    const float dk = along ? 1.0f : d;
    const float a = (-h - o) / dk, b = (h - o) / dk;
    const float lo = a > b ? b : a, hi = a > b ? a : b;
    const int take = (along ^ 1) & (lo > near);
    near = take ? lo : near;
    entered |= take;
    far = ((along ^ 1) & (hi < far)) ? hi : far;
}

// The distance at which the unit ray enters each box (BT_LARGE_FLOAT for none). The arrays
// come as restrict parameters, so that the compiler knows the output overlaps none of them.
void RayDistances(size_t n, float ox, float oy, float oz, float dx, float dy, float dz, uint32_t mask,
                  const float* __restrict px, const float* __restrict py, const float* __restrict pz,
                  const float* __restrict m00, const float* __restrict m01, const float* __restrict m02,
                  const float* __restrict m10, const float* __restrict m11, const float* __restrict m12,
                  const float* __restrict m20, const float* __restrict m21, const float* __restrict m22,
                  const float* __restrict hx, const float* __restrict hy, const float* __restrict hz,
                  const uint32_t* __restrict group, float* __restrict out) {
    for (size_t i = 0; i < n; ++i) {
        // Into the box's frame: basis transposed times the offset, as btMatrix3x3 does it.
        const float vx = ox - px[i], vy = oy - py[i], vz = oz - pz[i];
        const float lox = m00[i] * vx + m10[i] * vy + m20[i] * vz;
        const float loy = m01[i] * vx + m11[i] * vy + m21[i] * vz;
        const float loz = m02[i] * vx + m12[i] * vy + m22[i] * vz;
        const float ldx = m00[i] * dx + m10[i] * dy + m20[i] * dz;
        const float ldy = m01[i] * dx + m11[i] * dy + m21[i] * dz;
        const float ldz = m02[i] * dx + m12[i] * dy + m22[i] * dz;
        float near = -BT_LARGE_FLOAT, far = BT_LARGE_FLOAT;
        int miss = (group[i] & mask) == 0u, entered = 0;
        Slab(lox, ldx, hx[i], near, far, miss, entered);
        Slab(loy, ldy, hy[i], near, far, miss, entered);
        Slab(loz, ldz, hz[i], near, far, miss, entered);
        const int hit = (miss ^ 1) & entered & (near <= far) & (near > 0.0f);
        out[i] = hit ? near : BT_LARGE_FLOAT;
    }
}

void Overlaps(size_t n, float lx, float ly, float lz, float hx, float hy, float hz, uint32_t mask,
              const float* __restrict loX, const float* __restrict loY, const float* __restrict loZ,
              const float* __restrict hiX, const float* __restrict hiY, const float* __restrict hiZ,
              const uint32_t* __restrict group, float* __restrict out) {
    for (size_t i = 0; i < n; ++i) {
        const int overlap = ((group[i] & mask) != 0u) & (loX[i] <= hx) & (hiX[i] >= lx) & (loY[i] <= hy) &
                            (hiY[i] >= ly) & (loZ[i] <= hz) & (hiZ[i] >= lz);
        out[i] = overlap ? 1.0f : 0.0f;
    }
}
// Overlaps' test with early outs, into a list: for a query box that meets few of the entries.
void NearIn(size_t count, const float* loX, const float* loY, const float* loZ, const float* hiX, const float* hiY,
            const float* hiZ, const uint32_t* group, const btVector3& lo, const btVector3& hi, uint32_t mask,
            NearList& near, uint64_t version) {
    near.items.clear();
    near.items.reserve(count);  // room for all at once: a step allocates nothing
    for (size_t i = 0; i < count; ++i) {
        if (loX[i] > hi.x() || hiX[i] < lo.x() || loZ[i] > hi.z() || hiZ[i] < lo.z()) continue;
        if (loY[i] > hi.y() || hiY[i] < lo.y() || (group[i] & mask) == 0u) continue;
        near.items.push_back(static_cast<int>(i));
    }
    near.lo = lo, near.hi = hi, near.mask = mask, near.version = version, near.valid = true;
}
}  // namespace

RaySearch::RaySearch(const btVector3& origin, const btVector3& inverseDirection, const unsigned int raySigns[3],
                     float length, const btVector3& shapeMin, const btVector3& shapeMax)
    : from(origin), inverse(inverseDirection), extentMin(shapeMin), extentMax(shapeMax), lambdaMax(length) {
    for (int k = 0; k < 3; ++k) signs[k] = raySigns[k];
    // A little wider than the sweep, so that rounding loses none.
    const float slack = 1e-3f + 1e-5f * lambdaMax;
    const float lengths[3] = {lambdaMax, lambdaMax, lambdaMax};
    const float by[3] = {inverse[0], inverse[1], inverse[2]};
    float along[3];
    Divide3(lengths, by, along);
    for (int k = 0; k < 3; ++k) {
        const float end = from[k] + along[k];
        lo[k] = std::min(from[k], end) + extentMin[k] - slack;
        hi[k] = std::max(from[k], end) + extentMax[k] + slack;
    }
}

bool RaySearch::Within(const NearList& near, uint64_t version, uint32_t mask) const {
    return near.valid && near.version == version && near.mask == mask && lo[0] >= near.lo[0] && lo[1] >= near.lo[1] &&
           lo[2] >= near.lo[2] && hi[0] <= near.hi[0] && hi[1] <= near.hi[1] && hi[2] <= near.hi[2];
}

bool FlatStatics::Takes(const Collider& c) {
    return c.kind == ColliderType::Static && c.shape == ColliderShape::Box;
}

void FlatStatics::Resize(size_t count) {
    ++_version;
    _count = count;
    _padded = (count + kLanes - 1) / kLanes * kLanes;
    for (std::vector<float>* a : {&_px, &_py, &_pz, &_m00, &_m01, &_m02, &_m10, &_m11, &_m12, &_m20, &_m21, &_m22,
                                  &_hx, &_hy, &_hz, &_scratch})
        a->resize(_padded, 0.0f);
    // Padding: on no layer, empty bounds, a unit box far away.
    _group.resize(_padded, 0u);
    for (std::vector<float>* a : {&_loX, &_loY, &_loZ}) a->resize(_padded, BT_LARGE_FLOAT);
    for (std::vector<float>* a : {&_hiX, &_hiY, &_hiZ}) a->resize(_padded, -BT_LARGE_FLOAT);
    for (size_t i = count; i < _padded; ++i) {
        _group[i] = 0u;
        _loX[i] = _loY[i] = _loZ[i] = BT_LARGE_FLOAT;
        _hiX[i] = _hiY[i] = _hiZ[i] = -BT_LARGE_FLOAT;
        _px[i] = _py[i] = _pz[i] = 0.0f;
        _m00[i] = _m11[i] = _m22[i] = 1.0f;
        _m01[i] = _m02[i] = _m10[i] = _m12[i] = _m20[i] = _m21[i] = 0.0f;
        _hx[i] = _hy[i] = _hz[i] = 1.0f;
    }
}

void FlatStatics::Write(size_t i, const Collider& c) {
    ++_version;
    const btCollisionObject& object = *c._body->object;
    const btTransform& t = object.getWorldTransform();
    const btMatrix3x3& m = t.getBasis();
    _px[i] = t.getOrigin().x();
    _py[i] = t.getOrigin().y();
    _pz[i] = t.getOrigin().z();
    _m00[i] = m[0][0], _m01[i] = m[0][1], _m02[i] = m[0][2];
    _m10[i] = m[1][0], _m11[i] = m[1][1], _m12[i] = m[1][2];
    _m20[i] = m[2][0], _m21[i] = m[2][1], _m22[i] = m[2][2];
    const btVector3 h = static_cast<const btBoxShape*>(object.getCollisionShape())->getHalfExtentsWithMargin();
    _hx[i] = h.x(), _hy[i] = h.y(), _hz[i] = h.z();
    _group[i] = static_cast<uint32_t>(LayerBit(c._body->layer));
    btVector3 lo, hi;
    object.getCollisionShape()->getAabb(t, lo, hi);
    _loX[i] = lo.x(), _loY[i] = lo.y(), _loZ[i] = lo.z();
    _hiX[i] = hi.x(), _hiY[i] = hi.y(), _hiZ[i] = hi.z();
}

void FlatStatics::Add(Collider& c) {
    c._body->flat = static_cast<int>(_colliders.size());
    _colliders.push_back(&c);
    Resize(_colliders.size());
    Write(_colliders.size() - 1, c);
}

btCollisionObject* FlatStatics::Object(int i) const { return _colliders[static_cast<size_t>(i)]->_body->object.get(); }

void FlatStatics::Update(const Collider& c) { Write(static_cast<size_t>(c._body->flat), c); }

void FlatStatics::Remove(Collider& c) {
    // Keep the order of the rest (it decides between boxes hit at the same distance).
    const auto at = static_cast<size_t>(c._body->flat);
    c._body->flat = -1;
    _colliders.erase(_colliders.begin() + static_cast<std::ptrdiff_t>(at));
    Resize(_colliders.size());
    for (size_t i = at; i < _colliders.size(); ++i) {
        _colliders[i]->_body->flat = static_cast<int>(i);
        Write(i, *_colliders[i]);
    }
}

int FlatStatics::Raycast(const btVector3& origin, const btVector3& dir, const std::vector<int>& candidates,
                         float& best) const {
    RayDistances(_padded, origin.x(), origin.y(), origin.z(), dir.x(), dir.y(), dir.z(), AllLayers, _px.data(),
                 _py.data(), _pz.data(), _m00.data(), _m01.data(), _m02.data(), _m10.data(), _m11.data(), _m12.data(),
                 _m20.data(), _m21.data(), _m22.data(), _hx.data(), _hy.data(), _hz.data(), _group.data(),
                 _scratch.data());
    const float* out = _scratch.data();
    int found = -1;
    for (const int i : candidates)
        if (out[i] < best) {
            best = out[i];
            found = i;
        }
    return found;
}

void FlatStatics::BuildGrid() const {
    _gridVersion = _version;
    _cellsX = _cellsZ = 0;
    _cellStart.clear();
    _cellBoxes.clear();
    if (_count == 0) return;
    float minX = BT_LARGE_FLOAT, maxX = -BT_LARGE_FLOAT, minZ = BT_LARGE_FLOAT, maxZ = -BT_LARGE_FLOAT;
    for (size_t i = 0; i < _count; ++i) {
        minX = std::min(minX, _loX[i]), maxX = std::max(maxX, _hiX[i]);
        minZ = std::min(minZ, _loZ[i]), maxZ = std::max(maxZ, _hiZ[i]);
    }
    // A huge or broken box leaves every ray to the full scan.
    constexpr float kFar = 1e6f;
    if (!(minX > -kFar && maxX < kFar && minZ > -kFar && maxZ < kFar)) return;
    const auto axis = [](float lo, float hi, int& cells, float& size, std::vector<float>& edges) {
        const float extent = hi - lo;
        size = std::max(kGridCell, extent / static_cast<float>(kGridMostCells));
        cells = std::clamp(static_cast<int>(std::ceil(extent / size)), 1, kGridMostCells);
        edges.resize(2 * static_cast<size_t>(cells));
        for (int i = 0; i < cells; ++i) {
            edges[2 * static_cast<size_t>(i)] = lo + static_cast<float>(i) * size - kGridMargin;
            edges[2 * static_cast<size_t>(i) + 1] = lo + static_cast<float>(i + 1) * size + kGridMargin;
        }
    };
    float sizeX = 0.0f, sizeZ = 0.0f;
    axis(minX, maxX, _cellsX, sizeX, _edgeX);
    axis(minZ, maxZ, _cellsZ, sizeZ, _edgeZ);
    _gridX = minX, _gridZ = minZ;
    _inverseCellX = 1.0f / sizeX, _inverseCellZ = 1.0f / sizeZ;
    const size_t cells = static_cast<size_t>(_cellsX) * static_cast<size_t>(_cellsZ);
    // The cells a box's bounds meet, grown cells and all: a range about its own, tested exactly.
    const auto range = [](float lo, float hi, float origin, float inverse, int cells, int& first, int& last) {
        first = std::clamp(static_cast<int>(std::floor((lo - origin) * inverse)) - 2, 0, cells - 1);
        last = std::clamp(static_cast<int>(std::floor((hi - origin) * inverse)) + 2, 0, cells - 1);
    };
    // Kept between builds: a box moved again allocates nothing.
    std::vector<uint32_t>& fill = _cellFill;
    _cellBoxes.assign(cells, 0u);
    // Twice: the number in each cell, then the boxes in order.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t b = 0; b < _count; ++b) {
            int x0, x1, z0, z1;
            range(_loX[b], _hiX[b], _gridX, _inverseCellX, _cellsX, x0, x1);
            range(_loZ[b], _hiZ[b], _gridZ, _inverseCellZ, _cellsZ, z0, z1);
            for (int z = z0; z <= z1; ++z) {
                const size_t zi = static_cast<size_t>(z);
                if (_loZ[b] > _edgeZ[2 * zi + 1] || _hiZ[b] < _edgeZ[2 * zi]) continue;
                for (int x = x0; x <= x1; ++x) {
                    const size_t xi = static_cast<size_t>(x);
                    if (_loX[b] > _edgeX[2 * xi + 1] || _hiX[b] < _edgeX[2 * xi]) continue;
                    const size_t cell = zi * static_cast<size_t>(_cellsX) + xi;
                    if (pass == 0) {
                        ++_cellBoxes[cell];
                        continue;
                    }
                    const size_t slot = fill[cell]++;
                    _slotLoX[slot] = _loX[b], _slotLoY[slot] = _loY[b], _slotLoZ[slot] = _loZ[b];
                    _slotHiX[slot] = _hiX[b], _slotHiY[slot] = _hiY[b], _slotHiZ[slot] = _hiZ[b];
                    _slotGroup[slot] = _group[b];
                    _slotBox[slot] = static_cast<int>(b);
                }
            }
        }
        if (pass == 1) break;
        // Each cell's slots: its boxes, padded to whole lanes of four with boxes on no layer.
        _cellStart.assign(cells + 1, 0u);
        for (size_t c = 0; c < cells; ++c) _cellStart[c + 1] = _cellStart[c] + (_cellBoxes[c] + 3u) / 4u * 4u;
        fill.assign(_cellStart.begin(), _cellStart.end() - 1);
        const size_t slots = _cellStart[cells];
        for (std::vector<float>* a : {&_slotLoX, &_slotLoY, &_slotLoZ}) a->assign(slots, BT_LARGE_FLOAT);
        for (std::vector<float>* a : {&_slotHiX, &_slotHiY, &_slotHiZ}) a->assign(slots, -BT_LARGE_FLOAT);
        _slotGroup.assign(slots, 0u);
        _slotBox.assign(slots, -1);
    }
}

void FlatBounds::Resize(size_t count) {
    ++_version;
    if (count == _count && _padded > 0) return;  // the padding stays as it is; Set writes the rest
    _count = count;
    _padded = (count + kLanes - 1) / kLanes * kLanes;
    _group.assign(_padded, 0u);
    _scratch.assign(_padded, 0.0f);
    // Padding: on no layer, empty bounds.
    for (std::vector<float>* a : {&_loX, &_loY, &_loZ}) a->assign(_padded, BT_LARGE_FLOAT);
    for (std::vector<float>* a : {&_hiX, &_hiY, &_hiZ}) a->assign(_padded, -BT_LARGE_FLOAT);
    for (std::vector<float>* a : {&_atX, &_atY, &_atZ, &_halfHeight, &_radius}) a->assign(_padded, 0.0f);
    _capsule.assign(_padded, 0u);
}

void FlatBounds::Set(size_t i, const btVector3& lo, const btVector3& hi, uint32_t group) {
    if (i >= _count) return;
    ++_version;
    _loX[i] = lo.x(), _loY[i] = lo.y(), _loZ[i] = lo.z();
    _hiX[i] = hi.x(), _hiY[i] = hi.y(), _hiZ[i] = hi.z();
    _group[i] = group;
}

void FlatBoxes::RayCandidates(const btVector3& from, const btVector3& inverse, const unsigned int signs[3],
                              float lambdaMax, const btVector3& extentMin, const btVector3& extentMax, uint32_t mask,
                              std::vector<int>& out, const NearList* near) const {
    RayCandidates(RaySearch(from, inverse, signs, lambdaMax, extentMin, extentMax), mask, out, near);
}

void FlatBoxes::RayCandidates(const RaySearch& search, uint32_t mask, std::vector<int>& out,
                              const NearList* near) const {
    out.clear();
    if (out.capacity() < _count) out.reserve(_count);  // once: every entry may pass
    const auto add = [&out](int i) { out.push_back(i); };
    // Every entry the test passes meets the search box, so meets a near list's box holding
    // it: the list's entries are all that can pass.
    if (near && search.Within(*near, _version, mask))
        VisitRayCandidates(search, mask, near->items.data(), near->items.size(), add);
    else
        VisitRayCandidates(search, mask, add);
}

bool FlatBoxes::Meets(int box, const btVector3& lo, const btVector3& hi) const {
    const auto i = static_cast<size_t>(box);
    // Branchless: each compare as 0 or 1, joined with '&'.
    const int meets = int(_loX[i] <= hi.x()) & int(_hiX[i] >= lo.x()) & int(_loY[i] <= hi.y()) &
                      int(_hiY[i] >= lo.y()) & int(_loZ[i] <= hi.z()) & int(_hiZ[i] >= lo.z());
    return meets != 0;
}

void FlatBoxes::Near(const btVector3& lo, const btVector3& hi, uint32_t mask, NearList& near) const {
    NearIn(_count, _loX.data(), _loY.data(), _loZ.data(), _hiX.data(), _hiY.data(), _hiZ.data(), _group.data(), lo, hi,
           mask, near, _version);
}

void FlatBoxes::Overlapping(const btVector3& lo, const btVector3& hi, uint32_t mask, std::vector<int>& out) const {
    out.clear();
    Overlaps(_padded, lo.x(), lo.y(), lo.z(), hi.x(), hi.y(), hi.z(), mask, _loX.data(), _loY.data(), _loZ.data(),
             _hiX.data(), _hiY.data(), _hiZ.data(), _group.data(), _scratch.data());
    for (size_t i = 0; i < _count; ++i)
        if (_scratch[i] != 0.0f) out.push_back(static_cast<int>(i));
}

}  // namespace Engine
