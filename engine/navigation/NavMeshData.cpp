/*
 * Gathers the input of a navigation bake: world-space triangles made from a scene's static
 * colliders, and the settings read from a JSON asset. FromColliders picks colliders by layer mask
 * and passes each one to AddBox, which appends to the geometry's arrays. FromFile and FromText
 * differ only in how they parse; both end in Read, which starts from the default settings and
 * stops at the first bad entry. The layer masks it reads are the ones FromColliders later tests.
 */
#include "engine/navigation/NavMeshData.h"

#include <algorithm>
#include <array>
#include <cstdio>


#include "engine/core/Node.h"
#include "engine/core/SceneFile.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"

namespace Engine {

// [SECTION] Geometry

void NavMeshGeometry::AddBox(const glm::mat4& m, Vec3 center, Vec3 size, bool walkableTop) {
    const Vec3 h = size * 0.5f;
    // `vertices` holds three floats per vertex, so this is the index of the box's first corner. A
    // second box finds 24 floats and starts at 8; without the offset its triangles would point
    // into the first box.
    const int base = static_cast<int>(vertices.size() / 3);
    std::array<Vec3, 8> corners;
    for (int i = 0; i < 8; ++i) {
        // The bits of `i` choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 6 is
        // (-x, +y, +z). The face table relies on this numbering: 0, 2, 6 and 4 all have bit 0
        // clear, which makes them the -x face.
        const Vec3 local = center + Vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
        corners[i] = Vec3(m * glm::vec4(local, 1.0f));
        vertices.insert(vertices.end(), {corners[i].x, corners[i].y, corners[i].z});
    }
    const Vec3 middle = Vec3(m * glm::vec4(center, 1.0f));
    // Faces as corner quads; each triangle is turned to face away from the middle, since
    // the bake takes cross(b - a, c - a) as a triangle's normal.
    static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                         {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (const auto& f : kFaces) {
        const Vec3 faceMiddle = (corners[f[0]] + corners[f[1]] + corners[f[2]] + corners[f[3]]) * 0.25f;
        for (const auto& t : {std::array<int, 3>{f[0], f[1], f[2]}, std::array<int, 3>{f[0], f[2], f[3]}}) {
            std::array<int, 3> tri = t;
            const Vec3 n = glm::cross(corners[tri[1]] - corners[tri[0]], corners[tri[2]] - corners[tri[0]]);
            // The table's quads do not all wind outwards: 0, 2, 6 gives a +x normal on the -x
            // face. A mirroring matrix flips them as well, so each triangle is tested in world
            // space, and swapping two corners reverses its normal.
            if (glm::dot(n, faceMiddle - middle) < 0.0f) std::swap(tri[1], tri[2]);
            const Vec3 outward = Normalize(glm::cross(corners[tri[1]] - corners[tri[0]], corners[tri[2]] - corners[tri[0]]));
            triangles.insert(triangles.end(), {base + tri[0], base + tri[1], base + tri[2]});
            // Pushed once per triangle, in step with `triangles`. The normal is taken after the
            // transform, so an upturned box is walkable on the side that now faces up. The slope
            // limit plays no part here.
            walkable.push_back(walkableTop && outward.y > 0.0f);
        }
    }
}

namespace {

// Climbs through every ancestor, including those above the bake's root, so one inactive parent is
// enough to leave a collider out.
bool ActiveChain(const SceneObject& object) {
    for (const Node* n = &object.GetNode(); n; n = n->Parent())
        if (!n->Object().ActiveSelf()) return false;
    return true;
}

}  // namespace

NavMeshGeometry NavMeshGeometry::FromColliders(const SceneObject& root, const NavMeshBakeSettings& settings) {
    NavMeshGeometry geometry;
    // Hooks may not have run yet (a Map bakes while its scene is being activated): read the
    // active flags themselves rather than the hierarchy state.
    for (const Collider* c : root.GetComponentsInChildren<Collider>(true)) {
        if (!c->Enabled() || c->kind != ColliderType::Static || !ActiveChain(c->Object())) continue;
        // Masking with 31 keeps the shift within the 32-bit mask.
        const uint32_t bit = 1u << (static_cast<unsigned>(c->Object().Layer()) & 31u);
        const bool floor = (settings.walkableLayers & bit) != 0;
        // Floor wins when a layer is in both masks. With the defaults, layer 0 is floor, layer 8
        // is an obstacle and a collider on layer 3 is skipped.
        if (!floor && (settings.obstacleLayers & bit) == 0) continue;
        Vec3 size = c->size;
        if (c->shape == ColliderShape::Sphere) size = Vec3(2.0f * c->radius);
        // The height is never less than the diameter: radius 0.5 with height 0.6 gives a 1 x 1 x 1
        // box.
        if (c->shape == ColliderShape::Capsule) size = Vec3(2.0f * c->radius, std::max(c->height, 2.0f * c->radius), 2.0f * c->radius);
        geometry.AddBox(c->GetNode().LocalToWorld(), c->center, size, floor);
    }
    return geometry;
}

// [SECTION] Asset

namespace {

// What a bake accepts: beyond these a bake either fails inside Recast or grows without
// bound (a 0.0005 cell over a 24 m arena is two billion cells).
struct Setting {
    const char* key;
    float NavMeshBakeSettings::*member;
    double low;
    double high;
    bool mayBeLow;  // else the value must be above `low`
};
constexpr Setting kSettings[] = {
    {"cellSize", &NavMeshBakeSettings::cellSize, 0.05, 2.0, true},
    {"cellHeight", &NavMeshBakeSettings::cellHeight, 0.02, 2.0, true},
    {"agentRadius", &NavMeshBakeSettings::agentRadius, 0.0, 10.0, true},
    {"agentHeight", &NavMeshBakeSettings::agentHeight, 0.1, 20.0, true},
    {"agentMaxClimb", &NavMeshBakeSettings::agentMaxClimb, 0.0, 10.0, true},
    {"agentMaxSlope", &NavMeshBakeSettings::agentMaxSlope, 0.0, 90.0, false},
};

std::unique_ptr<NavMeshData> Read(const std::unique_ptr<JsonDocument>& document, std::string& error) {
    // `error` is left as the parse set it.
    if (!document) return nullptr;
    auto data = std::make_unique<NavMeshData>();
    const FieldValue root = document->RootValue();
    const auto fail = [&](const FieldValue& at, const std::string& why) {
        error = document->File() + ":" + std::to_string(std::max(1, at.Line())) + ": " + why;
        return nullptr;
    };
    if (!root.IsObject()) return fail(root, "navigation data must be an object of bake settings");
    NavMeshBakeSettings& s = data->settings;
    // Going through the file's keys, not the table's, turns a misspelt key into an error, while a
    // key left out keeps its default.
    for (const std::string& key : root.Keys()) {
        const FieldValue v = root.Get(key);
        const Setting* setting = nullptr;
        for (const Setting& candidate : kSettings)
            if (key == candidate.key) setting = &candidate;
        float* number = setting ? &(s.*(setting->member)) : nullptr;
        uint32_t* layers = key == "walkableLayers" ? &s.walkableLayers : key == "obstacleLayers" ? &s.obstacleLayers : nullptr;
        if (number) {
            if (!v.IsNumber()) return fail(v, "'" + key + "' must be a number");
            const double d = v.AsNumber();
            // The negated form also rejects NaN, which fails both comparisons. Both ends are
            // allowed except a low end with `mayBeLow` false: a slope of 0 is refused, 90 is
            // accepted.
            if (!(d >= setting->low && d <= setting->high) || (!setting->mayBeLow && d == setting->low)) {
                char range[64];
                std::snprintf(range, sizeof range, setting->mayBeLow ? "%g..%g" : "above %g, up to %g", setting->low,
                              setting->high);
                return fail(v, "'" + key + "' is out of range (" + range + ")");
            }
            *number = static_cast<float>(d);
        } else if (layers) {
            if (!v.IsArray()) return fail(v, "'" + key + "' must be a list of layer numbers 0..31");
            *layers = 0;
            // The mask was cleared first, so the list replaces the default layers. [0, 8] gives 1
            // | 256 = 257, a repeated layer changes nothing, and an empty list matches no layer.
            for (size_t i = 0; i < v.Size(); ++i) {
                long long layer = 0;
                if (!v.At(i).IsInteger() || !v.At(i).IntegerIn(0, 31, layer))
                    return fail(v, "'" + key + "' must be a list of layer numbers 0..31");
                *layers |= 1u << layer;
            }
        } else {
            return fail(v, "unknown key '" + key + "' in navigation data");
        }
    }
    return data;
}

}  // namespace

std::unique_ptr<NavMeshData> NavMeshData::FromFile(const std::string& path, std::string& error) {
    return Read(JsonDocument::Parse(path, error), error);
}

std::unique_ptr<NavMeshData> NavMeshData::FromText(const std::string& text, const std::string& fileName,
                                                   std::string& error) {
    return Read(JsonDocument::ParseText(text, fileName, error), error);
}

}  // namespace Engine
