/*
 * Loads shaders by name from pairs of source files, reads their render state from comment tags at
 * the top of the fragment source, and keeps the process-wide table that turns property names into
 * small integer ids. A lookup goes through the library of loaded and missing names before touching
 * the disk. Constructing a shader parses its tags, and a pass tag calls the lookup again, so
 * loading is recursive and needs the set of names in progress to end cycles. Loaded shaders stay
 * in the library for the rest of the run.
 */
#include "engine/render/Shader.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"

namespace Engine {

namespace {
namespace fs = std::filesystem;

// Numbering starts at 1 and goes up for each shader constructed, so two shaders with the same name
// still have different ids.
std::uint64_t NextShaderId() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

// The transparent comparators let a string_view be looked up without building a string first.
struct ShaderLibrary {
    std::vector<std::string> searchPaths;
    bool searchPathsSet = false;
    std::map<std::string, std::shared_ptr<const Shader>, std::less<>> loaded;
    std::set<std::string, std::less<>> missing;
    std::set<std::string, std::less<>> loading;  ///< guards against passes that name each other
};

// Created on first call, so it is ready even for lookups made during static initialisation.
ShaderLibrary& Library() {
    static ShaderLibrary library;
    return library;
}

bool ReadText(const fs::path& file, std::string& text) {
    // Binary mode keeps the bytes as they are; carriage returns are dropped later by Trim. An
    // empty file still counts as read.
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

std::string Trim(std::string s) {
    auto first = s.find_first_not_of(" \t\r");
    auto last = s.find_last_not_of(" \t\r");
    return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}
}  // namespace

Shader::Shader(std::string name, std::string vertexSource, std::string fragmentSource)
    : shaderName(std::move(name)), vertex(std::move(vertexSource)), fragment(std::move(fragmentSource)), id(NextShaderId()) {
    ParseTags();
}

// Reads lines such as `// Queue: Transparent` until the first one that is not blank, a #version
// line or a `//` comment, so tags further down have no effect. Comments without a colon and
// unknown keys are skipped.
void Shader::ParseTags() {
    std::istringstream lines(fragment);
    std::string line;
    while (std::getline(lines, line)) {
        line = Trim(line);
        if (line.rfind("#version", 0) == 0 || line.empty()) continue;
        if (line.rfind("//", 0) != 0) break;
        line = Trim(line.substr(2));
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = Trim(line.substr(0, colon));
        std::string value = Trim(line.substr(colon + 1));
        if (key == "Queue") {
            if (value == "Background") renderQueue = 1000;
            else if (value == "Geometry") renderQueue = 2000;
            else if (value == "AlphaTest") renderQueue = 2450;
            else if (value == "Transparent") renderQueue = 3000;
            else if (value == "Overlay") renderQueue = 4000;
            else renderQueue = std::atoi(value.c_str());
            // This limit has to match the one in Renderer::SortForDrawing, which splits opaque
            // from transparent at 2500. AlphaTest at 2450 therefore stays on the opaque side,
            // while a numeric value like 2600 is transparent.
            queue = renderQueue >= 2500 ? RenderQueue::Transparent : RenderQueue::Geometry;
        } else if (key == "Blend") {
            blend = value == "Alpha" ? BlendMode::Alpha
                  : value == "Premultiplied" ? BlendMode::Premultiplied
                  : value == "Additive" ? BlendMode::Additive : BlendMode::Off;
        } else if (key == "Cull") {
            cull = value == "Off" ? CullMode::Off : value == "Front" ? CullMode::Front : CullMode::Back;
        } else if (key == "ZWrite") {
            zWrite = value != "Off";
        } else if (key == "Property") {
            std::istringstream parts(value);
            std::string property;
            parts >> property;
            PropertyDefault d{PropertyToID(property), glm::vec4(0.0f)};
            // Components that are not given stay zero: `_Color 1 0.5` yields (1, 0.5, 0, 0).
            for (int i = 0; i < 4 && (parts >> d.value[i]); ++i) {}
            defaults.push_back(d);
        } else if (key == "Pass") {
            // A pass that is missing, or that is itself still being loaded, comes back null and is
            // left out.
            if (auto pass = Find(value)) extraPasses.push_back(pass);
        }
    }
}

// The first declaration wins when a property is listed twice. The pointer refers into this
// shader's own list, so it must not outlive the shader.
const glm::vec4* Shader::FindDefault(int propertyId) const {
    for (const PropertyDefault& d : defaults)
        if (d.id == propertyId) return &d.value;
    return nullptr;
}

// Forgetting the missing names lets them be tried in the new folders. Shaders already loaded are
// kept, even if a new folder has files of the same name. Passing an empty list still replaces the
// default folder.
void Shader::SetSearchPaths(std::vector<std::string> folders) {
    Library().searchPaths = std::move(folders);
    Library().searchPathsSet = true;
    Library().missing.clear();
}

std::vector<std::string> Shader::SearchPaths() {
    if (Library().searchPathsSet) return Library().searchPaths;
    return {(Resources::Root() / "Shaders").string()};
}

std::shared_ptr<const Shader> Shader::Find(std::string_view name) {
    ShaderLibrary& library = Library();
    if (auto it = library.loaded.find(name); it != library.loaded.end()) return it->second;
    if (library.missing.count(name) || library.loading.count(name)) return nullptr;
    // Names are folder paths below a search folder; refuse anything that could climb out.
    std::string key(name);
    bool safe = !key.empty() && key.find("..") == std::string::npos && key.front() != '/';
    std::vector<std::string> folders = SearchPaths();
    if (safe) {
        for (const std::string& folder : folders) {
            std::string vertex, fragment;
            fs::path base = fs::path(folder) / key;
            // Both files must come from the same folder; one holding only half of the pair is
            // skipped, and the first complete pair wins.
            if (!ReadText(base.string() + ".vert", vertex) || !ReadText(base.string() + ".frag", fragment)) continue;
            // Marked before construction because the constructor may come back here. If A names B
            // as a pass and B names A, the inner lookup of A returns null and B is finished
            // without that pass.
            library.loading.insert(key);
            auto shader = std::make_shared<const Shader>(key, std::move(vertex), std::move(fragment));
            library.loading.erase(key);
            library.loaded.emplace(key, shader);
            return shader;
        }
    }
    // Remembering the name means the disk search and the error happen once per name until the
    // search paths are set again. Refused names end up here as well.
    library.missing.insert(key);
    std::string looked;
    for (const std::string& folder : folders) looked += (looked.empty() ? "" : ", ") + folder;
    Log::Error("Shader '" + key + "' not found (looked for " + key + ".vert/.frag in " + looked + ")");
    return nullptr;
}

// The model matrix arrives as four columns in per-instance attributes, so locations 4 to 7 must
// agree with the vertex layout used for drawing.
const char* const Shader::kPlaceOnlyVertexSource =
    "#version 300 es\n"
    "layout(location = 0) in vec3 a_Position;\n"
    "layout(location = 4) in vec4 i_Model0;\n"
    "layout(location = 5) in vec4 i_Model1;\n"
    "layout(location = 6) in vec4 i_Model2;\n"
    "layout(location = 7) in vec4 i_Model3;\n"
    "uniform mat4 u_ViewProj;\n"
    "void main() {\n"
    "    gl_Position = u_ViewProj * mat4(i_Model0, i_Model1, i_Model2, i_Model3) * vec4(a_Position, 1.0);\n"
    "}\n";

// Built from source in memory and kept outside the library, so it needs no shader files. It paints
// everything solid magenta.
std::shared_ptr<const Shader> Shader::ErrorShader() {
    static const std::shared_ptr<const Shader> error = std::make_shared<const Shader>(
        "Hidden/InternalError", kPlaceOnlyVertexSource,
        "#version 300 es\n"
        "precision mediump float;\n"
        "out vec4 fragColor;\n"
        "void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n");
    return error;
}

namespace {
// Both containers grow together, and the size of `names` is the next id. Entries are not removed,
// so an id stays valid for the whole run.
struct PropertyIds {
    std::unordered_map<std::string, int> byName;
    std::vector<std::string> names{""};  ///< index = id; 0 is no property
};

PropertyIds& Ids() {
    static PropertyIds ids;
    return ids;
}
}  // namespace

// Ids follow the order in which names are first seen: 1, then 2, and so on. They can differ
// between runs, so store names rather than ids.
int Shader::PropertyToID(std::string_view name) {
    PropertyIds& ids = Ids();
    auto it = ids.byName.find(std::string(name));
    if (it != ids.byName.end()) return it->second;
    int id = static_cast<int>(ids.names.size());
    ids.byName.emplace(std::string(name), id);
    ids.names.emplace_back(name);
    return id;
}

// An id outside the table gives entry 0. Use or copy the result before registering a new name,
// because growing the table can move the strings.
const std::string& Shader::PropertyName(int id) {
    const PropertyIds& ids = Ids();
    return id > 0 && id < static_cast<int>(ids.names.size()) ? ids.names[static_cast<std::size_t>(id)] : ids.names[0];
}

}  // namespace Engine
