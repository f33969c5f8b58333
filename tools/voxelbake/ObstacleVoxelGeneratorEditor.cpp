/*
 * Bakes a JSON description of an obstacle into a template document. Bake reads the settings into a
 * component in a scratch world, tests the centre of each grid cell against the source mesh, and
 * hands the filled cells to a Writer, either directly or chunk by chunk. Settings are needed as
 * typed values for the arithmetic, while asset and reference fields are copied through as raw
 * JSON. One random generator seeded from the document serves chunk shapes, colours and UV
 * variation in turn, so the order of the draws is part of the result. Problems are gathered and
 * checked between stages, before a later stage relies on the values.
 */
#include "tools/voxelbake/ObstacleVoxelGeneratorEditor.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <unordered_map>

#include "engine/core/World.h"
#include "engine/resources/Records.h"
#include "game/voxels/ObstacleVoxelSource.h"
#include "tools/voxelbake/BakeSupport.h"

namespace Game::ObstacleVoxelGeneratorEditor {

namespace {

using Engine::Json;
using VoxelBake::DescribedFields;
using VoxelBake::LoadMesh;
using VoxelBake::Vec3;

// Slightly off-axis so the ray never runs along an edge or through a vertex of a mesh whose
// faces line up with the grid.
const glm::vec3 kInsideRay = glm::normalize(glm::vec3(1.0f, 0.000123f, 0.000457f));

// Solves for the hit point as weights u and v along the two edges from a, plus a distance along
// kInsideRay. The hit lies in the triangle when u and v are not negative and their sum is at most
// 1. The sign of det is not tested, so triangles count whichever way they face.
bool RayCrossesTriangle(const glm::vec3& origin, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    glm::vec3 e1 = b - a, e2 = c - a;
    glm::vec3 p = glm::cross(kInsideRay, e2);
    float det = glm::dot(e1, p);
    // The ray is parallel to the triangle, or the triangle has no area; dividing by this det would
    // blow up the weights.
    if (std::abs(det) < 1e-12f) return false;
    float inv = 1.0f / det;
    glm::vec3 s = origin - a;
    float u = glm::dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f) return false;
    glm::vec3 q = glm::cross(s, e1);
    float v = glm::dot(kInsideRay, q) * inv;
    if (v < 0.0f || u + v > 1.0f) return false;
    // Only hits ahead of the origin count. From the middle of a cube the line also meets the face
    // behind, and counting that one would turn 1 crossing into 2 and make the point look outside.
    return glm::dot(e2, q) * inv > 0.0f;
}

// Crossings are summed over the submeshes before the parity test, because one closed surface may
// be split between them. A point in the middle of a cube crosses 1 face and is inside; a point to
// its left crosses 2 or 0 and is outside. The test relies on a closed surface: a hole on the ray's
// path flips the answer.
bool InsideMesh(const Engine::Mesh& mesh, const glm::vec3& point) {
    const auto& vertices = mesh.vertices();
    int crossings = 0;
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        const auto& indices = mesh.GetTriangles(s);
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
            crossings += RayCrossesTriangle(point, vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]]);
    }
    return crossings % 2 == 1;
}

// Sorts each axis on its own: the lower values are returned and the upper ones are written back to
// b. With a = (3, 1, 2) and b = (1, 2, 2) it returns (1, 1, 2) and leaves b = (3, 2, 2).
glm::ivec3 Ordered(glm::ivec3 a, glm::ivec3& b) {
    glm::ivec3 lo = glm::min(a, b);
    b = glm::max(a, b);
    return lo;
}

const glm::ivec3 kFaceSteps[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

/// Face neighbours of `chunk` that are still free, in a stable order.
std::vector<glm::ivec3> FreeNeighbours(const std::vector<glm::ivec3>& chunk,
                                       const std::unordered_map<glm::ivec3, int, GridPosHash>& owner) {
    std::vector<glm::ivec3> found;
    for (const glm::ivec3& cell : chunk)
        for (const glm::ivec3& step : kFaceSteps) {
            // A cell missing from the map is outside the volume, and a negative owner marks one
            // that is still free. The search in the found list keeps a cell that touches the chunk
            // on two sides from being listed twice, which would double its chance of being drawn.
            auto it = owner.find(cell + step);
            if (it != owner.end() && it->second < 0 &&
                std::find(found.begin(), found.end(), cell + step) == found.end())
                found.push_back(cell + step);
        }
    return found;
}

// Picks a hue, saturation and brightness and converts them to RGB, with the hue measured in sixths
// of the colour circle. For h = 1.5, s = 0.5, v = 1: c = 0.5, x = 0.25, m = 0.5, which gives
// (0.75, 1, 0.5). The lower limits on s and v keep the colours from turning grey or dark.
Engine::Color ChunkColor(Engine::RandomGenerator& random) {
    float h = random.Value() * 6.0f, s = random.Range(0.5f, 0.9f), v = random.Range(0.7f, 1.0f);
    float c = v * s, x = c * (1.0f - std::abs(std::fmod(h, 2.0f) - 1.0f)), m = v - c;
    glm::vec3 rgb = h < 1 ? glm::vec3(c, x, 0) : h < 2 ? glm::vec3(x, c, 0) : h < 3 ? glm::vec3(0, c, x)
                  : h < 4 ? glm::vec3(0, x, c) : h < 5 ? glm::vec3(x, 0, c) : glm::vec3(c, 0, x);
    return {rgb.r + m, rgb.g + m, rgb.b + m, 1.0f};
}

/// Writes one built obstacle; holds what every voxel shares.
struct Writer {
    const ObstacleVoxelSource& source;
    // A reference, so the values Bake reads into the component after building the Writer are seen
    // here. The component's world has to outlive the Writer.
    const ObstacleVoxelGenerator& settings;
    Json generatorFields, voxelFields, chunkFields;
    Engine::Bounds bounds;
    glm::vec3 cellSize{1.0f};
    std::string voxelType;  ///< "" when the durable voxel type is not available
    std::set<std::string> voxelTypeFields;
    bool placesVoxelTemplate = false;  ///< voxels are placed copies of the generator's voxel template

    // Builds the JSON node of one cell. Fields from the document's "voxel" object go in first and
    // the generator's settings are written over them, so the settings win where both name a field.
    // It draws from the random generator only for durable voxels with UV variation on.
    Json Voxel(const glm::ivec3& cell, Engine::RandomGenerator& random) const {
        // The half step moves from the cell's corner to its centre. With bounds from -0.5 to 0.5
        // and 2 divisions a cell is 0.5 wide, so cell (1, 0, 0) is centred at x = -0.5 + 1.5 * 0.5
        // = 0.25.
        glm::vec3 center = bounds.min() + (glm::vec3(cell) + 0.5f) * cellSize;
        // The gap is a fraction of the cell: 0.1 on a 0.5 wide cell gives a 0.45 cube and leaves
        // 0.05 between neighbours.
        glm::vec3 size = cellSize * (1.0f - settings.gap);
        Json component = voxelFields.is_object() ? voxelFields : Json::object();
        bool durable = settings.voxelDurability >= 1;
        if (!durable) {
            component["gridPos"] = Json::array({cell.x, cell.y, cell.z});
            // Resolves to the template's top object, which Bake gives the id "root".
            component["block"] = Json{{"ref", "root"}};
        } else {
            component["maxDurability"] = settings.voxelDurability;
            if (generatorFields.contains("voxelCrackDecalTemplate"))
                component["crackDecalTemplate"] = generatorFields["voxelCrackDecalTemplate"];
            component["collisionLayerMask"] = settings.voxelCollisionLayerMask.bits();
            if (settings.randomizeVoxelUv) {
                // Four draws in separate statements, so their order is fixed and a seed gives the
                // same variation again.
                float flipX = random.Value() < 0.5f ? -1.0f : 1.0f;
                float flipY = random.Value() < 0.5f ? -1.0f : 1.0f;
                float offsetX = random.Value(), offsetY = random.Value();
                component["hasUvVariation"] = true;
                component["baseMapST"] = Json::array({settings.voxelUvTiling.x * flipX, settings.voxelUvTiling.y * flipY,
                                                      offsetX, offsetY});
            }
        }
        if (voxelTypeFields.count("ghostOnBreak")) component["ghostOnBreak"] = source.ghostOnBreak;
        // Only fields the voxel type has: a field the type lacks would make the template invalid.
        if (!voxelTypeFields.empty())
            for (auto it = component.begin(); it != component.end();)
                it = voxelTypeFields.count(it.key()) ? std::next(it) : component.erase(it);

        Json node = Json::object();
        std::string name = source.prefix + "_" + std::to_string(cell.x) + "_" + std::to_string(cell.y) + "_" +
                           std::to_string(cell.z);
        // A placed template takes its components as an object keyed by type, while a voxel built
        // from scratch takes an array of entries that each carry a "type".
        if (placesVoxelTemplate) {
            node["template"] = generatorFields["voxelTemplate"];
            node["name"] = name;
            node["layer"] = settings.voxelLayer.index;
            node["position"] = Vec3(center);
            node["scale"] = Vec3(size);
            if (!voxelType.empty()) node["components"] = Json{{voxelType, component}};
            return node;
        }
        node["name"] = name;
        node["layer"] = settings.voxelLayer.index;
        node["position"] = Vec3(center);
        node["scale"] = Vec3(size);
        Json components = Json::array();
        components.push_back(Json{{"type", "MeshFilter"}, {"primitive", "Cube"}});
        Json renderer{{"type", "MeshRenderer"}};
        if (!source.material.empty()) renderer["materials"] = Json::array({source.material});
        components.push_back(renderer);
        // Unit size matches the unscaled cube; the node's scale shrinks both to the cell.
        components.push_back(Json{{"type", "BoxCollider"}, {"size", Json::array({1, 1, 1})}});
        if (!voxelType.empty()) {
            Json entry{{"type", voxelType}};
            entry.update(component);
            components.push_back(entry);
        }
        node["components"] = components;
        return node;
    }
};

}  // namespace

std::vector<glm::ivec3> FillMeshVolume(const Engine::Mesh& mesh, glm::ivec3 resolution) {
    std::vector<glm::ivec3> cells;
    // Keeps the division below from dividing by zero. The work is cells times triangles: 20
    // divisions per axis on a 12-triangle cube already make 96,000 triangle tests.
    resolution = glm::max(resolution, glm::ivec3(1));
    const Engine::Bounds& bounds = mesh.bounds();
    glm::vec3 cell = bounds.size() / glm::vec3(resolution);
    for (int x = 0; x < resolution.x; ++x)
        for (int y = 0; y < resolution.y; ++y)
            for (int z = 0; z < resolution.z; ++z) {
                glm::vec3 center = bounds.min() + (glm::vec3(x, y, z) + 0.5f) * cell;
                if (InsideMesh(mesh, center)) cells.push_back({x, y, z});
            }
    return cells;
}

// Looks at the larger of each min and max pair, since PlanChunks accepts the two in either order.
// A box limit of (1, 1, 1) could only give single-voxel boxes and counts as no chunks, while (1,
// 2, 1) counts as chunks.
bool UsesChunks(const ObstacleVoxelGenerator& s) {
    if (s.voxelDurability < 1) return false;
    if (s.chunkShape == ChunkShape::Blob) return std::max(s.chunkVoxelMin, s.chunkVoxelMax) > 1;
    return glm::any(glm::greaterThan(glm::max(s.chunkSizeMin, s.chunkSizeMax), glm::ivec3(1)));
}

// Walks the cells in the order given; each one still free starts a chunk, which then claims more
// free cells around it. The start itself is claimed in both branches, so no chunk is empty and no
// cell is left over.
std::vector<ChunkPlan> PlanChunks(const std::vector<glm::ivec3>& cells, const ObstacleVoxelGenerator& s,
                                  Engine::RandomGenerator& random) {
    std::unordered_map<glm::ivec3, int, GridPosHash> owner;
    // -1 means free; afterwards the value is the index of the owning chunk.
    for (const glm::ivec3& cell : cells) owner[cell] = -1;
    std::vector<ChunkPlan> chunks;
    glm::ivec3 sizeMax = s.chunkSizeMax;
    // Ordered writes the upper values back into sizeMax, so sizeMax has to be filled before this
    // call. The clamps that follow keep each edge at 1 or more; with an edge of 0 the box would
    // not even cover its start cell.
    glm::ivec3 sizeMin = Ordered(s.chunkSizeMin, sizeMax);
    sizeMin = glm::max(sizeMin, glm::ivec3(1));
    sizeMax = glm::max(sizeMax, glm::ivec3(1));
    int voxelMin = std::max(1, std::min(s.chunkVoxelMin, s.chunkVoxelMax));
    int voxelMax = std::max(1, std::max(s.chunkVoxelMin, s.chunkVoxelMax));
    int protrusionMin = std::max(0, std::min(s.protrusionCountMin, s.protrusionCountMax));
    int protrusionMax = std::max(0, std::max(s.protrusionCountMin, s.protrusionCountMax));

    for (const glm::ivec3& start : cells) {
        if (owner[start] >= 0) continue;
        // The index is the place this chunk gets in the list, so a chunk must be pushed exactly
        // once, after its claims.
        int index = static_cast<int>(chunks.size());
        ChunkPlan plan;
        // Owner and cell list change together, because FreeNeighbours reads both to find the next
        // candidates.
        auto claim = [&](const glm::ivec3& cell) {
            owner[cell] = index;
            plan.cells.push_back(cell);
        };
        if (s.chunkShape == ChunkShape::Blob) {
            // The upper end of an integer Range is exclusive, hence the + 1; the frontier index
            // below relies on the same rule.
            int target = random.Range(voxelMin, voxelMax + 1);
            claim(start);
            while (static_cast<int>(plan.cells.size()) < target) {
                std::vector<glm::ivec3> frontier = FreeNeighbours(plan.cells, owner);
                // A blob walled in by other chunks or the edge of the volume stays smaller: a
                // target of 5 with only 2 reachable free cells ends at 3.
                if (frontier.empty()) break;
                claim(frontier[static_cast<std::size_t>(random.Range(0, static_cast<int>(frontier.size())))]);
            }
            plan.boxSize = glm::ivec3(0);
        } else {
            // Values in braces are evaluated left to right, so x, y and z are drawn in a fixed
            // order for a seed. Arguments of an ordinary function call would not promise that.
            plan.boxSize = {random.Range(sizeMin.x, sizeMax.x + 1), random.Range(sizeMin.y, sizeMax.y + 1),
                            random.Range(sizeMin.z, sizeMax.z + 1)};
            for (int x = 0; x < plan.boxSize.x; ++x)
                for (int y = 0; y < plan.boxSize.y; ++y)
                    for (int z = 0; z < plan.boxSize.z; ++z) {
                        // The box grows from its start toward higher coordinates only. Cells owned
                        // by an earlier chunk are skipped just like those outside the volume, so a
                        // chunk can hold fewer cells than its box: a (2, 1, 1) box whose second
                        // cell is taken claims 1.
                        auto it = owner.find(start + glm::ivec3(x, y, z));
                        if (it != owner.end() && it->second < 0) claim(it->first);
                    }
            if (s.chunkShape == ChunkShape::SemiRectangular) {
                int wanted = random.Range(protrusionMin, protrusionMax + 1);
                for (int i = 0; i < wanted; ++i) {
                    // Recomputed after each claim, so a protrusion can grow out of the previous
                    // one as well as out of the box.
                    std::vector<glm::ivec3> frontier = FreeNeighbours(plan.cells, owner);
                    if (frontier.empty()) break;
                    claim(frontier[static_cast<std::size_t>(random.Range(0, static_cast<int>(frontier.size())))]);
                    ++plan.protrusions;
                }
            }
        }
        chunks.push_back(std::move(plan));
    }
    return chunks;
}

Json Bake(const Json& document, const std::string& sourceName, std::vector<std::string>& errors,
          std::vector<std::string>& warnings) {
    // Returned, it ends the bake with a null document; called on its own, it only records the
    // problem, so that several can be reported before the next test of the error list. That test
    // covers the whole list, so the caller should pass in an empty one.
    auto fail = [&](const std::string& message) {
        errors.push_back(sourceName + ": " + message);
        return Json();
    };
    if (!document.is_object()) return fail("expected a JSON object");
    ObstacleVoxelSource source;
    for (const auto& problem : Engine::Records::FromJson(document, source)) errors.push_back(sourceName + ": " + problem.ToString());
    if (source.output.empty()) fail("/output: the resource path of the built template is missing");

    Engine::World world;
    Engine::GameObject* root = world.CreateObject(source.name);
    auto* settings = root->AddComponent<ObstacleVoxelGenerator>();
    // Filled by position, so the order has to match the members of Writer. Bounds, cell size,
    // voxel type and its fields are placeholders until the mesh is loaded and the type is known.
    Writer writer{source, *settings, document.value("generator", Json::object()), document.value("voxel", Json::object()),
                  document.value("chunk", Json::object()), {}, glm::vec3(1.0f), "", {}, false};
    // A default only stands in for a missing key, so a value of the wrong kind gets this far. It
    // has to be caught before keys are erased from it, which throws on anything that is not an
    // object or null.
    for (const char* key : {"generator", "voxel", "chunk"})
        if (document.contains(key) && !document[key].is_object()) fail(std::string("/") + key + ": expected an object");
    if (!errors.empty()) return Json();

    // Assets and references are checked where they are used, when the built template loads; the
    // bake reads the plain settings and copies the rest through.
    Json plain = writer.generatorFields;
    for (const char* key : {"voxelTemplate", "voxelContainer", "voxelCrackDecalTemplate", "chunkBreakClips"}) plain.erase(key);
    std::vector<Engine::FieldError> problems;
    Engine::FieldContext context;
    Engine::Fields fields(plain, problems, context, "/generator");
    settings->Describe(fields);
    for (const auto& problem : problems) errors.push_back(sourceName + ": " + problem.ToString());
    writer.placesVoxelTemplate =
        writer.generatorFields.contains("voxelTemplate") && !writer.generatorFields["voxelTemplate"].is_null();
    // Checked before the bounds are divided by it.
    if (glm::any(glm::lessThan(settings->resolution, glm::ivec3(1))))
        fail("/generator/resolution: every division must be at least 1");
    // A gap of 1 would shrink the cubes to nothing, and a negative one would make neighbours
    // overlap.
    if (settings->gap < 0.0f || settings->gap >= 1.0f) fail("/generator/gap: must be in [0, 1)");
    if (!errors.empty()) return Json();

    std::shared_ptr<const Engine::Mesh> mesh;
    std::string meshError;
    if (!LoadMesh(source.mesh, mesh, meshError)) return fail("/mesh: " + meshError);
    writer.bounds = mesh->bounds();
    // The same division FillMeshVolume makes, so a voxel is centred on exactly the point that was
    // tested against the mesh.
    writer.cellSize = writer.bounds.size() / glm::vec3(settings->resolution);
    std::vector<glm::ivec3> cells = FillMeshVolume(*mesh, settings->resolution);
    // Happens with thin or hollow shapes when every centre misses the solid part, even though the
    // mesh itself loaded.
    if (cells.empty()) return fail("/mesh: '" + source.mesh + "' encloses no cell centre at this resolution");

    bool durable = settings->voxelDurability >= 1;
    writer.voxelType = durable ? "DurableObstacleVoxel" : "ObstacleVoxel";
    writer.voxelTypeFields = DescribedFields(world, writer.voxelType);
    if (writer.voxelTypeFields.empty()) {
        warnings.push_back(sourceName + ": component type '" + writer.voxelType +
                           "' is not available; its voxels are baked without it");
        // The empty name makes the Writer leave the component out; the cubes are still written
        // with their renderer and collider.
        writer.voxelType.clear();
    }
    std::set<std::string> chunkTypeFields = DescribedFields(world, "ObstacleVoxelChunk");

    // A new or removed draw anywhere below shifts the ones after it and changes the output for an
    // existing seed.
    Engine::RandomGenerator random(source.seed);
    Json voxels = Json::array();
    if (durable && UsesChunks(*settings)) {
        std::vector<ChunkPlan> chunks = PlanChunks(cells, *settings, random);
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            const ChunkPlan& plan = chunks[i];
            Engine::Color color = ChunkColor(random);
            // Without a chunk durability of its own, a chunk gets the sum of its voxels:
            // durability 3 with 8 cells gives 24.
            int hp = settings->chunkDurability > 0 ? settings->chunkDurability
                                                   : settings->voxelDurability * static_cast<int>(plan.cells.size());
            Json chunk{{"type", "ObstacleVoxelChunk"}};
            chunk.update(writer.chunkFields);
            chunk["maxHp"] = hp;
            chunk["breakClips"] = writer.generatorFields.value("chunkBreakClips", Json::array());
            chunk["breakVolume"] = settings->chunkBreakVolume;
            chunk["debugColor"] = Json::array({color.r, color.g, color.b, color.a});
            chunk["applyMaterialColor"] = settings->debugColorizeChunks;
            chunk["drawGizmo"] = settings->debugGizmoChunks;
            for (auto it = chunk.begin(); it != chunk.end();)
                it = it.key() == "type" || chunkTypeFields.count(it.key()) ? std::next(it) : chunk.erase(it);
            Json children = Json::array();
            // The chunk node is written without a position or scale, so its voxels use the same
            // coordinates as ungrouped ones.
            for (const glm::ivec3& cell : plan.cells) children.push_back(writer.Voxel(cell, random));
            voxels.push_back(Json{{"name", source.prefix + "Chunk_" + std::to_string(i)},
                                  {"components", Json::array({chunk})},
                                  {"children", children}});
        }
    } else {
        for (const glm::ivec3& cell : cells) voxels.push_back(writer.Voxel(cell, random));
    }

    Json generator{{"type", "ObstacleVoxelGenerator"}};
    generator.update(writer.generatorFields);
    // Replaces whatever the document gave: the reference must point at the container written
    // below, which has the id "voxels".
    generator["voxelContainer"] = Json{{"ref", "voxels"}};
    Json meshFilter{{"type", "MeshFilter"}};
    // The same name test as in LoadMesh, so the template refers to the mesh the cells were
    // computed from.
    if (Engine::EnumFromName<Engine::PrimitiveType>(source.mesh)) meshFilter["primitive"] = source.mesh;
    else meshFilter["mesh"] = source.mesh;
    // The source mesh stays on the root for its bounds and material, but only the voxels draw.
    Json renderer{{"type", "MeshRenderer"}, {"enabled", false}};
    if (!source.material.empty()) renderer["materials"] = Json::array({source.material});

    Json baked = Json::object();
    baked["$type"] = "Template";
    baked["name"] = source.name;
    baked["id"] = "root";
    // Voxels are placed in the mesh's own units; the root's scale then sizes them together with
    // the source mesh.
    baked["scale"] = Vec3(source.scale);
    baked["components"] = Json::array({meshFilter, renderer, generator});
    if (!source.hitSurface.empty()) baked["components"].push_back(Json{{"type", "HitSurface"}, {"surface", source.hitSurface}});
    baked["children"] = Json::array({Json{{"name", std::string(ObstacleVoxelGenerator::ContainerName)},
                                          {"id", "voxels"},
                                          {"children", voxels}}});
    return baked;
}

std::string ToText(const Json& baked) { return baked.dump(2) + "\n"; }

}  // namespace Game::ObstacleVoxelGeneratorEditor
