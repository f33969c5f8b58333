// brakefin-validate [--resources DIR] <content dir>
//
// Checks every ".json" file under the content folder: each declares its type in a top-level
// "$type" key ("Template" or a registered record type) and is loaded as that type, reporting
// every problem as "file: place: message". Files are found in the content folder and loaded from
// DIR (the baked resource folder, which also holds generated files); DIR defaults to the content
// folder itself. A voxel source with a debug switch on ("debug..." set to true anywhere in it) is
// refused: its tint or gizmos would ship in the game's art. Exit status 0 when everything loads
// cleanly, 1 otherwise, 2 on bad usage.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/resources/AssetTypes.h"
#include "engine/resources/Resources.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: brakefin-validate [--resources DIR] <content dir>\n");
    return 2;
}

std::string KnownTypes() {
    std::string names;
    for (const Engine::AssetTypes::Entry* entry : Engine::AssetTypes::All())
        names += (names.empty() ? "" : ", ") + entry->name;
    return names;
}

/// The voxel source types, whose baked output carries what their debug switches do.
bool IsVoxelSource(const std::string& type) { return type == "ObstacleVoxelSource" || type == "VoxelBodySource"; }

/// One problem for every key named "debug..." that is set to true, anywhere under `node`.
void FindDebugSwitches(const Engine::Json& node, const std::string& place, const std::string& relative,
                       std::vector<std::string>& errors) {
    if (node.is_array()) {
        for (std::size_t i = 0; i < node.size(); ++i)
            FindDebugSwitches(node[i], place + "/" + std::to_string(i), relative, errors);
        return;
    }
    if (!node.is_object()) return;
    for (const auto& [key, value] : node.items()) {
        if (key.starts_with("debug") && value.is_boolean() && value.get<bool>())
            errors.push_back(relative + ": " + place + "/" + key + ": a debug switch is on in a shipped voxel source");
        FindDebugSwitches(value, place + "/" + key, relative, errors);
    }
}

/// The problems of one content file; empty when it loads cleanly.
std::vector<std::string> Check(const fs::path& contentDir, const fs::path& file) {
    std::string relative = fs::relative(file, contentDir).generic_string();
    std::string resourcePath = relative.substr(0, relative.size() - file.extension().string().size());
    Engine::ResourceFile source{resourcePath, file, relative};

    Engine::Json document;
    std::vector<Engine::FieldError> problems;
    if (!Engine::ReadJsonFile(source, document, problems)) return {relative + ": " + problems.front().ToString()};
    auto declared = document.find("$type");
    if (declared == document.end() || !declared->is_string())
        return {relative + ": /$type: every content JSON file names its type in \"$type\" (one of: " + KnownTypes() + ")"};
    const Engine::AssetTypes::Entry* type = Engine::AssetTypes::Find(declared->get<std::string>());
    if (!type)
        return {relative + ": /$type: unknown type '" + declared->get<std::string>() + "' (known: " + KnownTypes() + ")"};

    std::vector<std::string> errors;
    if (!type->check(resourcePath, errors) && errors.empty()) errors.push_back(relative + ": could not be loaded");
    if (IsVoxelSource(type->name)) FindDebugSwitches(document, "", relative, errors);
    return errors;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path resources;
    fs::path contentDir;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--resources" && i + 1 < argc) resources = argv[++i];
        else if (!argument.empty() && argument[0] != '-' && contentDir.empty()) contentDir = argument;
        else return Usage();
    }
    if (contentDir.empty()) return Usage();
    std::error_code error;
    if (!fs::is_directory(contentDir, error)) {
        std::fprintf(stderr, "brakefin-validate: %s is not a folder\n", contentDir.string().c_str());
        return 2;
    }
    contentDir = fs::canonical(contentDir);
    Engine::Resources::SetRoot(resources.empty() ? contentDir : resources);
    // Problems are printed here once each; what components log while they are checked still shows.
    Engine::Log::SetPrintLevel(Engine::LogType::Warning);

    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(contentDir))
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());

    int problems = 0;
    for (const fs::path& file : files)
        for (const std::string& message : Check(contentDir, file)) {
            std::fprintf(stderr, "error: %s\n", message.c_str());
            ++problems;
        }
    std::printf("brakefin-validate: %zu files checked, %d problem%s\n", files.size(), problems, problems == 1 ? "" : "s");
    return problems == 0 ? 0 : 1;
}
