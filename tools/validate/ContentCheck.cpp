/*
 * Checks one content JSON file and returns its problems as text, an empty list meaning none were
 * found. The file is read, its declared type is looked up, and that type's own check runs. Voxel
 * sources then get an extra walk through the document for debug switches left on. A failed read or
 * an unusable type ends the check with a single message, while later problems are collected
 * together.
 */
#include "tools/validate/ContentCheck.h"

#include "engine/resources/AssetTypes.h"
#include "engine/resources/Resources.h"

namespace fs = std::filesystem;

namespace Validate {

std::string KnownTypes() {
    std::string names;
    for (const Engine::AssetTypes::Entry* entry : Engine::AssetTypes::All())
        names += (names.empty() ? "" : ", ") + entry->name;
    return names;
}

namespace {

/// The voxel source types, whose baked output carries what their debug switches do.
bool IsVoxelSource(const std::string& type) { return type == "ObstacleVoxelSource" || type == "VoxelBodySource"; }

/// One problem for every key named "debug..." that is set to true, anywhere under `node`.
void FindDebugSwitches(const Engine::Json& node, const std::string& place, const std::string& relative,
                       std::vector<std::string>& errors) {
    // `place` grows by one "/" step per level from an empty string, so a hit reads like
    // "/parts/0/debugX".
    if (node.is_array()) {
        for (std::size_t i = 0; i < node.size(); ++i)
            FindDebugSwitches(node[i], place + "/" + std::to_string(i), relative, errors);
        return;
    }
    if (!node.is_object()) return;
    for (const auto& [key, value] : node.items()) {
        // Only a boolean true counts; a number or a string under such a key passes.
        if (key.starts_with("debug") && value.is_boolean() && value.get<bool>())
            errors.push_back(relative + ": " + place + "/" + key + ": a debug switch is on in a shipped voxel source");
        FindDebugSwitches(value, place + "/" + key, relative, errors);
    }
}

}  // namespace

std::vector<std::string> CheckFile(const fs::path& contentDir, const fs::path& file) {
    std::string relative = fs::relative(file, contentDir).generic_string();
    // Drops just the last extension: "Enemies/Heavy.json" becomes "Enemies/Heavy".
    std::string resourcePath = relative.substr(0, relative.size() - file.extension().string().size());
    Engine::ResourceFile source{resourcePath, file, relative};

    Engine::Json document;
    std::vector<Engine::FieldError> problems;
    // Relies on a failed read leaving at least one entry in `problems`.
    if (!Engine::ReadJsonFile(source, document, problems)) return {relative + ": " + problems.front().ToString()};
    auto declared = document.find("$type");
    if (declared == document.end() || !declared->is_string())
        return {relative + ": /$type: every content JSON file names its type in \"$type\" (one of: " + KnownTypes() + ")"};
    const Engine::AssetTypes::Entry* type = Engine::AssetTypes::Find(declared->get<std::string>());
    if (!type)
        return {relative + ": /$type: unknown type '" + declared->get<std::string>() + "' (known: " + KnownTypes() + ")"};

    std::vector<std::string> errors;
    // A check that fails without saying why still has to yield a message, or the empty list would
    // read as a pass.
    if (!type->check(resourcePath, errors) && errors.empty()) errors.push_back(relative + ": could not be loaded");
    if (IsVoxelSource(type->name)) FindDebugSwitches(document, "", relative, errors);
    return errors;
}

}  // namespace Validate
