// voxelbake --content DIR --resources DIR SOURCE...
//
// Builds voxel obstacles and voxel bodies: each SOURCE (a content-relative "VoxelSources/*.json"
// document naming its output; its "$type" says which) is baked into <resources>/<output>.json. Meshes named by path load from the content
// folder. Exit status 0 when every source baked, 1 otherwise, 2 on bad usage.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/Records.h"
#include "engine/resources/Resources.h"
#include "tools/voxelbake/ObstacleVoxelGeneratorEditor.h"
#include "tools/voxelbake/VoxelGeneratorEditor.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: voxelbake --content DIR --resources DIR SOURCE...\n");
    return 2;
}

// Stops at the first stage that fails, after printing the problem. The target is touched only by
// the final rename, so a failed bake or write leaves an earlier output as it was.
bool BakeOne(const fs::path& contentDir, const fs::path& resourceDir, const std::string& relative) {
    std::ifstream in(contentDir / relative, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", relative.c_str());
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    Engine::Json document;
    std::string parseError;
    if (!Engine::Records::ParseText(text.str(), document, parseError)) {
        std::fprintf(stderr, "%s: %s\n", relative.c_str(), parseError.c_str());
        return false;
    }
    std::vector<std::string> errors, warnings;
    // A missing `$type` falls back to an empty string and so goes to the obstacle baker.
    // `is_object` is tested first so that `value` is asked only of an object here.
    Engine::Json baked = document.is_object() && document.value("$type", std::string()) == "VoxelBodySource"
                             ? Game::VoxelGeneratorEditor::Bake(document, relative, errors)
                             : Game::ObstacleVoxelGeneratorEditor::Bake(document, relative, errors, warnings);
    for (const auto& warning : warnings) std::fprintf(stderr, "warning: %s\n", warning.c_str());
    // Warnings alone don't fail a bake, but one error does, even when a document came back.
    if (!errors.empty() || baked.is_null()) {
        for (const auto& error : errors) std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    std::string output = document.value("output", std::string());
    // An output of "Templates/Obstacles/Crate" gives Crate.json under that folder, and `+=` below
    // makes it Crate.json.tmp beside it, with no path separator added.
    fs::path target = resourceDir / (output + ".json");
    fs::create_directories(target.parent_path());
    fs::path temporary = target;
    temporary += ".tmp";
    {
        // The inner block ends the stream's life, which closes the file before it is renamed.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << Game::ObstacleVoxelGeneratorEditor::ToText(baked);
        if (!out) {
            std::fprintf(stderr, "%s: cannot write %s\n", relative.c_str(), temporary.string().c_str());
            return false;
        }
    }
    fs::rename(temporary, target);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path contentDir, resourceDir;
    std::vector<std::string> sources;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        // A flag given last has no value, fails the `i + 1` test and, as it starts with '-', ends
        // in Usage, as does an empty argument.
        if (argument == "--content" && i + 1 < argc) contentDir = argv[++i];
        else if (argument == "--resources" && i + 1 < argc) resourceDir = argv[++i];
        else if (!argument.empty() && argument[0] != '-') sources.push_back(argument);
        else return Usage();
    }
    if (contentDir.empty() || resourceDir.empty() || sources.empty()) return Usage();
    // The root must be set before the first bake, because meshes are loaded by path during it.
    Engine::Resources::SetRoot(contentDir);
    // Layer names in the sources resolve through the project's layer table.
    Engine::PhysicsWorld::LoadProjectSettings();
    Engine::Log::SetPrintLevel(Engine::LogType::Warning);
    bool ok = true;
    // BakeOne stands left of `&&` so that later sources are still baked after one fails; swapped,
    // the first failure would skip the rest.
    for (const auto& source : sources) ok = BakeOne(contentDir, resourceDir, source) && ok;
    return ok ? 0 : 1;
}
