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
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/Resources.h"
#include "tools/validate/ContentCheck.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: brakefin-validate [--resources DIR] <content dir>\n");
    return 2;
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
    // Layer names in templates and records resolve through the project's layer table.
    Engine::PhysicsWorld::LoadProjectSettings();
    // Problems are printed here once each; what components log while they are checked still shows.
    Engine::Log::SetPrintLevel(Engine::LogType::Warning);

    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(contentDir))
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());

    int problems = 0;
    for (const fs::path& file : files)
        for (const std::string& message : Validate::CheckFile(contentDir, file)) {
            std::fprintf(stderr, "error: %s\n", message.c_str());
            ++problems;
        }
    std::printf("brakefin-validate: %zu files checked, %d problem%s\n", files.size(), problems, problems == 1 ? "" : "s");
    return problems == 0 ? 0 : 1;
}
