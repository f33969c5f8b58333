/*
 * Rebuilds the voxels of selected objects inside a template tree, taken from a base file or
 * written inline. Bake copies the tree, finds each part by its path, puts the generator settings
 * on that object and calls Generate, which fills the object's mesh with cells and replaces the
 * contents of its voxel container. The work is done in place on one JSON tree through pointers
 * into it, so parts are handled in order and a later part sees the changes of earlier ones. The
 * random generator is shared by the parts as well, so a random core added to one part can move
 * those of the next.
 */
#include "tools/voxelbake/VoxelGeneratorEditor.h"

#include <fstream>
#include <sstream>

#include "engine/core/World.h"
#include "engine/resources/Records.h"
#include "engine/resources/Resources.h"
#include "game/voxels/ObstacleVoxelGenerator.h"
#include "game/voxels/VoxelBodySource.h"
#include "game/voxels/VoxelGenerator.h"
#include "tools/voxelbake/BakeSupport.h"
#include "tools/voxelbake/ObstacleVoxelGeneratorEditor.h"

namespace Game::VoxelGeneratorEditor {

namespace {

using Engine::Json;
using VoxelBake::Vec3;

// Gives the first match, or null when the components are not an array, as with a placed template
// that keys them by type. The pointer leads into the array, so adding or removing components can
// invalidate it.
Json* FindComponent(Json& node, const std::string& type) {
    if (!node.contains("components") || !node["components"].is_array()) return nullptr;
    for (Json& component : node["components"])
        if (component.is_object() && component.value("type", std::string()) == type) return &component;
    return nullptr;
}

// Replaces the whole entry instead of merging: a field the old component had and the new one lacks
// is gone. A "type" inside the fields is ignored, so it cannot change which component is written.
void SetComponent(Json& node, const std::string& type, const Json& fields) {
    Json entry{{"type", type}};
    if (fields.is_object())
        for (auto it = fields.begin(); it != fields.end(); ++it)
            if (it.key() != "type") entry[it.key()] = it.value();
    if (Json* existing = FindComponent(node, type)) {
        *existing = entry;
        return;
    }
    if (!node.contains("components")) node["components"] = Json::array();
    node["components"].push_back(entry);
}

Json* FindChild(Json& node, const std::string& name) {
    if (!node.contains("children") || !node["children"].is_array()) return nullptr;
    for (Json& child : node["children"])
        if (child.is_object() && child.value("name", std::string()) == name) return &child;
    return nullptr;
}

// Finds the voxel container or adds an empty one. The reference leads into the node's children and
// holds only until that array changes.
Json& Container(Json& node) {
    const std::string name(ObstacleVoxelGenerator::ContainerName);
    if (Json* found = FindChild(node, name)) return *found;
    if (!node.contains("children")) node["children"] = Json::array();
    node["children"].push_back(Json{{"name", name}, {"children", Json::array()}});
    return node["children"].back();
}

/// The object at `path` below `root` and its parent (null for the root itself).
Json* FindPath(Json& root, const std::string& path, Json*& parent) {
    parent = nullptr;
    Json* node = &root;
    std::stringstream steps(path);
    std::string step;
    while (std::getline(steps, step, '/')) {
        // Empty steps are skipped, so an empty path means the root, and "Body//Arm" finds the same
        // object as "Body/Arm".
        if (step.empty()) continue;
        parent = node;
        node = FindChild(*node, step);
        if (!node) return nullptr;
    }
    return node;
}

std::string CellName(const glm::ivec3& cell) {
    return "Voxel_" + std::to_string(cell.x) + "_" + std::to_string(cell.y) + "_" + std::to_string(cell.z);
}

}  // namespace

void Clear(Json& node) {
    Json* container = FindChild(node, std::string(ObstacleVoxelGenerator::ContainerName));
    if (container) (*container)["children"] = Json::array();
}

// Safe to repeat, since a name that already starts with the prefix is kept. The underscore is part
// of the comparison: with the prefix "Arm", "Arm_Voxel_0_0_0" stays, but "Armor_1" becomes
// "Arm_Armor_1".
void AddPrefix(Json& node, const std::string& prefix) {
    if (prefix.empty()) return;
    Json* container = FindChild(node, std::string(ObstacleVoxelGenerator::ContainerName));
    if (!container || !container->contains("children")) return;
    const std::string start = prefix + "_";
    for (Json& voxel : (*container)["children"]) {
        std::string name = voxel.value("name", std::string());
        if (name.rfind(start, 0) != 0) voxel["name"] = start + name;
    }
}

void ApplyGhostOnBreak(Json& node, bool on) {
    Json* container = FindChild(node, std::string(ObstacleVoxelGenerator::ContainerName));
    if (!container || !container->contains("children")) return;
    for (Json& voxel : (*container)["children"]) {
        // A voxel built from scratch lists its components in an array, which FindComponent
        // searches; a placed one keys them by type and is handled in the other branch.
        if (Json* debris = FindComponent(voxel, "VoxelDebris")) (*debris)["ghostOnBreak"] = on;
        else if (voxel.contains("components") && voxel["components"].is_object() && voxel["components"].contains("VoxelDebris"))
            voxel["components"]["VoxelDebris"]["ghostOnBreak"] = on;  // a placed voxel template
    }
}

// Reads the object's own VoxelGenerator and MeshFilter entries, works out the filled cells and
// writes one child per cell. The old voxels are cleared only after the settings, mesh and cores
// have passed their checks, so a failed call leaves the children as they were.
bool Generate(Json& node, const VoxelOptions& options, Engine::RandomGenerator& random, std::vector<std::string>& errors) {
    // The list may already hold messages, so only an increase counts as a failure of this call.
    const std::size_t errorCount = errors.size();
    Json* generatorEntry = FindComponent(node, "VoxelGenerator");
    if (!generatorEntry) {
        errors.push_back("the object has no VoxelGenerator");
        return false;
    }
    Engine::World world;
    auto* settings = world.CreateObject("Settings")->AddComponent<VoxelGenerator>();
    VoxelBake::ReadPlainSettings(*settings, *generatorEntry, {"type", "enabled", "voxelTemplate", "voxelMaterial", "voxelContainer"},
                                 "/VoxelGenerator", errors);
    if (glm::any(glm::lessThan(settings->resolution, glm::ivec3(1))))
        errors.push_back("/VoxelGenerator/resolution: every division must be at least 1");
    if (settings->gap < 0.0f || settings->gap >= 1.0f) errors.push_back("/VoxelGenerator/gap: must be in [0, 1)");
    if (errors.size() > errorCount) return false;

    Json* filter = FindComponent(node, "MeshFilter");
    // A primitive takes precedence over a mesh path when the filter has both.
    std::string meshName = filter ? filter->value("primitive", filter->value("mesh", std::string())) : std::string();
    std::shared_ptr<const Engine::Mesh> mesh;
    std::string meshError;
    if (meshName.empty() || !VoxelBake::LoadMesh(meshName, mesh, meshError)) {
        errors.push_back("/MeshFilter: " + (meshName.empty() ? std::string("no source mesh") : meshError));
        return false;
    }
    const Engine::Bounds bounds = mesh->bounds();
    const glm::vec3 cellSize = bounds.size() / glm::vec3(settings->resolution);
    const std::vector<glm::ivec3> cells = ObstacleVoxelGeneratorEditor::FillMeshVolume(*mesh, settings->resolution);
    if (cells.empty()) {
        errors.push_back("/MeshFilter: '" + meshName + "' encloses no cell centre at this resolution");
        return false;
    }

    // The generator's own material comes first, then the first one on the object's renderer. If
    // neither is there this stays null, and the voxels are written without a material.
    Json material;
    if (generatorEntry->contains("voxelMaterial") && !(*generatorEntry)["voxelMaterial"].is_null())
        material = (*generatorEntry)["voxelMaterial"];
    Json* renderer = FindComponent(node, "MeshRenderer");
    if (material.is_null() && renderer && renderer->contains("materials") && !(*renderer)["materials"].empty())
        material = (*renderer)["materials"][0];
    if (renderer) (*renderer)["enabled"] = false;  // only the voxels draw

    const Json voxelTemplate = generatorEntry->value("voxelTemplate", Json());
    // A core is an extra entry in a voxel's component array, and the placed-template branch below
    // moves on before cores are added.
    if (!voxelTemplate.is_null() && !options.cores.empty()) {
        errors.push_back("/cores: core voxels need plain cube voxels, not a voxel template");
        return false;
    }
    std::vector<std::pair<glm::ivec3, Json>> cores;
    for (const VoxelOptions::Core& core : options.cores) {
        // A random core is drawn from the filled cells, so it always lands on a voxel. A given
        // cell may lie outside the mesh, which the search below catches. Two cores may share a
        // cell; that voxel then gets both triggers.
        glm::ivec3 cell = core.random ? cells[static_cast<std::size_t>(random.Range(0, static_cast<int>(cells.size())))] : core.cell;
        if (std::find(cells.begin(), cells.end(), cell) == cells.end()) {
            errors.push_back("/cores: cell [" + std::to_string(cell.x) + ", " + std::to_string(cell.y) + ", " +
                             std::to_string(cell.z) + "] holds no voxel");
            return false;
        }
        cores.emplace_back(cell, core.trigger);
    }

    Json debris = options.voxelFields.is_object() ? options.voxelFields : Json::object();
    // Written after the document's voxel fields, so the generator's setting wins.
    debris["ghostOnBreak"] = settings->ghostOnBreak;
    VoxelBake::KeepDescribedFields(debris, VoxelBake::DescribedFields(world, "VoxelDebris"));

    // Clear must come before the loop, or a second run would add its voxels to the old ones. It
    // also gives an existing container an empty array to fill, while Container covers an object
    // that has none yet.
    Clear(node);
    Json& voxels = Container(node)["children"];
    for (const glm::ivec3& cell : cells) {
        const glm::vec3 center = bounds.min() + (glm::vec3(cell) + 0.5f) * cellSize;
        Json voxel{{"name", CellName(cell)}, {"layer", settings->voxelLayer.index}, {"position", Vec3(center)},
                   {"scale", Vec3(cellSize * (1.0f - settings->gap))}};
        if (!voxelTemplate.is_null()) {
            Json overrides{{"VoxelDebris", debris}};
            if (!material.is_null()) overrides["MeshRenderer"] = Json{{"materials", Json::array({material})}};
            Json placed{{"template", voxelTemplate}};
            // Copies the name, layer and transform onto the placement; the components follow as
            // overrides of what the template already has.
            placed.update(voxel);
            placed["components"] = overrides;
            voxels.push_back(placed);
            continue;
        }
        Json components = Json::array();
        components.push_back(Json{{"type", "MeshFilter"}, {"primitive", "Cube"}});
        Json drawn{{"type", "MeshRenderer"}};
        if (!material.is_null()) drawn["materials"] = Json::array({material});
        components.push_back(drawn);
        components.push_back(Json{{"type", "BoxCollider"}, {"size", Json::array({1, 1, 1})}});
        Json debrisEntry{{"type", "VoxelDebris"}};
        debrisEntry.update(debris);
        components.push_back(debrisEntry);
        for (const Json& extra : options.voxelComponents) components.push_back(extra);
        for (const auto& [coreCell, trigger] : cores)
            if (coreCell == cell) {
                Json entry{{"type", "VoxelPartCollapseTrigger"}};
                entry.update(trigger);
                components.push_back(entry);
            }
        voxel["components"] = components;
        voxels.push_back(voxel);
    }
    // Runs once the voxels exist, because it renames the container's children: with the prefix
    // "Hull", "Voxel_1_0_2" becomes "Hull_Voxel_1_0_2".
    AddPrefix(node, settings->prefix);
    ApplyGhostOnBreak(node, settings->ghostOnBreak);
    return true;
}

// Faults in the document's structure end the bake at once, while problems inside Generate are
// collected across parts. Either way a null document comes back, so a partly built tree is not
// handed out.
Json Bake(const Json& document, const std::string& sourceName, std::vector<std::string>& errors) {
    auto fail = [&](const std::string& message) {
        errors.push_back(sourceName + ": " + message);
        return Json();
    };
    if (!document.is_object()) return fail("expected a JSON object");
    VoxelBodySource source;
    for (const auto& problem : Engine::Records::FromJson(document, source)) errors.push_back(sourceName + ": " + problem.ToString());
    if (source.output.empty()) fail("/output: the resource path of the built template is missing");
    if (!errors.empty()) return Json();

    Json tree;
    // A base takes precedence; an inline root is looked at only when no base is named.
    if (!source.base.empty()) {
        Engine::ResourceFile file;
        std::string error;
        if (!Engine::Resources::Resolve(source.base, {".json"}, file, error)) return fail("/base: " + error);
        std::ifstream in(file.file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!in || !Engine::Records::ParseText(text.str(), tree, error)) return fail("/base: " + file.displayName + ": " + error);
    } else if (document.contains("root") && document["root"].is_object()) {
        tree = document["root"];
    } else {
        return fail("/root: neither a base template nor an inline root object");
    }
    // The output sets its own "$type" and skips the one in the source tree, so an inline root does
    // not need to declare it.
    Json built{{"$type", "Template"}};
    for (auto it = tree.begin(); it != tree.end(); ++it)
        if (it.key() != "$type") built[it.key()] = it.value();
    if (!source.name.empty()) built["name"] = source.name;

    Engine::RandomGenerator random(source.seed);
    const Json parts = document.value("parts", Json::array());
    if (!parts.is_array()) return fail("/parts: expected an array");
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string where = "/parts/" + std::to_string(i);
        const Json& part = parts[i];
        if (!part.is_object()) return fail(where + ": expected an object");
        const std::string path = part.value("path", std::string());
        Json* parent = nullptr;
        Json* node = FindPath(built, path, parent);
        if (!node) return fail(where + "/path: no object '" + path + "' in the template");

        SetComponent(*node, "VoxelGenerator", part.value("generator", Json::object()));
        if (part.contains("part")) SetComponent(*node, "VoxelPart", part["part"]);
        // The root has no parent, so nothing is removed for a part with an empty path. The erasing
        // touches the parent's components and not its children, so the pointer to this part's node
        // stays valid.
        if (parent && parent->contains("components") && (*parent)["components"].is_array())
            for (const Json& type : part.value("removeFromParent", Json::array())) {
                Json& list = (*parent)["components"];
                for (auto it = list.begin(); it != list.end();)
                    it = it->value("type", std::string()) == type.get<std::string>() ? list.erase(it) : std::next(it);
            }

        VoxelOptions options;
        options.voxelFields = part.value("voxel", Json::object());
        options.voxelComponents = part.value("voxelComponents", Json::array());
        for (const Json& core : part.value("cores", Json::array())) {
            VoxelOptions::Core entry;
            entry.random = core.value("random", false);
            if (core.contains("cell")) {
                const Json& cell = core["cell"];
                if (!cell.is_array() || cell.size() != 3) return fail(where + "/cores: \"cell\" must be [x, y, z]");
                entry.cell = {cell[0].get<int>(), cell[1].get<int>(), cell[2].get<int>()};
            }
            entry.trigger = core.value("trigger", Json::object());
            options.cores.push_back(entry);
        }
        // A separate list lets each message be prefixed with the part's index and path. The loop
        // then goes on, so one run can report the problems of several parts.
        std::vector<std::string> partErrors;
        if (!Generate(*node, options, random, partErrors))
            for (const std::string& error : partErrors) errors.push_back(sourceName + ": " + where + " ('" + path + "'): " + error);
    }
    if (!errors.empty()) return Json();
    return built;
}

}  // namespace Game::VoxelGeneratorEditor
