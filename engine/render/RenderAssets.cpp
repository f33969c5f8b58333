/*
 * Reads textures, meshes and materials from files and writes textures as PNG. Image and mesh
 * loading either succeed or return null with a single error text. The material loader is more
 * lenient: it collects errors in a list and still returns a material with fallbacks where it can.
 * Materials pull in their textures through Resources, so loading one can load images as well.
 */
#include "engine/render/RenderAssets.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/resources/AssetTypes.h"
#include "engine/resources/Resources.h"

// Both libraries are compiled privately into this file, so other modules may use stb freely.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#include "stb_image.h"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

namespace Engine {

// The "$type" name of material files, for content and the validator.
ENGINE_ASSET(Material);

std::shared_ptr<Texture2D> LoadImageFile(const std::filesystem::path& file, std::string& error) {
    int width = 0, height = 0, channels = 0;
    // The final 4 makes stb deliver RGBA whatever the file holds; channels receives the file's own
    // count and must not be used for sizes.
    stbi_uc* data = stbi_load(file.string().c_str(), &width, &height, &channels, 4);
    if (!data) {
        error = "cannot decode image " + file.string() + ": " + stbi_failure_reason();
        return nullptr;
    }
    // The pixels are copied so that stb's buffer can be freed at once. Widening before multiplying
    // keeps large images from overflowing int.
    std::vector<std::uint8_t> pixels(data, data + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    stbi_image_free(data);
    auto texture = std::make_shared<Texture2D>(width, height, std::move(pixels));
    texture->name = file.stem().string();
    return texture;
}

std::shared_ptr<Texture2D> ResourceLoader<Texture2D>::Load(const std::filesystem::path& file, std::string& error) {
    return LoadImageFile(file, error);
}

bool WritePng(const Texture2D& image, const std::filesystem::path& file, std::string& error) {
    // stb reads width × height × 4 bytes without knowing the buffer's size, so a mismatch has to
    // be caught here.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
        error = "no image to write to " + file.string();
        return false;
    }
    // The last argument is the length of a row in bytes; rows are tightly packed.
    if (!stbi_write_png(file.string().c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4)) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

// Reads Wavefront OBJ text line by line. Positions, normals and texture coordinates gather in
// their own lists, and each face corner picks one of each to form a mesh vertex. Line types not
// handled here are skipped.
std::shared_ptr<Mesh> ResourceLoader<Mesh>::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot open " + file.string();
        return nullptr;
    }
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec3> outPositions, outNormals;
    std::vector<glm::vec2> outUvs;
    // Starts with one sub-mesh, so faces before the first usemtl have somewhere to go.
    std::vector<std::vector<std::uint32_t>> submeshes(1);
    std::map<std::array<int, 3>, std::uint32_t> vertexIndex;
    bool anyNormals = false;
    std::string line;
    int lineNumber = 0;
    // File indices count from 1, or backwards from the latest entry when negative. With 8
    // positions read, 3 becomes 2 and -2 becomes 6.
    auto resolve = [](int index, std::size_t count) { return index < 0 ? static_cast<int>(count) + index : index - 1; };
    while (std::getline(in, line)) {
        ++lineNumber;
        std::istringstream fields(line);
        std::string tag;
        fields >> tag;
        if (tag == "v") {
            glm::vec3 p;
            fields >> p.x >> p.y >> p.z;
            // X is negated here and for the normals, which mirrors both together; the face loop
            // reverses the corner order to match.
            positions.push_back({-p.x, p.y, p.z});
        } else if (tag == "vn") {
            glm::vec3 n;
            fields >> n.x >> n.y >> n.z;
            normals.push_back({-n.x, n.y, n.z});
        } else if (tag == "vt") {
            glm::vec2 t;
            fields >> t.x >> t.y;
            uvs.push_back(t);
        } else if (tag == "usemtl") {
            // The material's name is not used: sub-meshes follow the order of the groups in the
            // file. Repeated usemtl lines without faces between them open only one, but a material
            // that returns later gets a new sub-mesh.
            if (!submeshes.back().empty()) submeshes.emplace_back();
        } else if (tag == "f") {
            // Faces are split into a fan around the first corner, which suits convex polygons.
            // Corners 0 1 2 3 give the triangles 0 2 1 and 0 3 2; fewer than three corners give
            // none.
            std::vector<std::uint32_t> face;
            std::string corner;
            while (fields >> corner) {
                std::array<int, 3> key{-1, -1, -1};
                std::istringstream parts(corner);
                std::string part;
                // An empty part keeps its -1: "7//3" names position 7 and normal 3 with no texture
                // coordinate.
                for (int k = 0; k < 3 && std::getline(parts, part, '/'); ++k)
                    if (!part.empty()) key[static_cast<std::size_t>(k)] = std::atoi(part.c_str());
                int p = resolve(key[0], positions.size());
                int t = key[1] == -1 ? -1 : resolve(key[1], uvs.size());
                int n = key[2] == -1 ? -1 : resolve(key[2], normals.size());
                if (p < 0 || p >= static_cast<int>(positions.size()) || t >= static_cast<int>(uvs.size()) ||
                    n >= static_cast<int>(normals.size())) {
                    error = file.filename().string() + ":" + std::to_string(lineNumber) + ": face index out of range";
                    return nullptr;
                }
                std::array<int, 3> resolved{p, t, n};
                // Corners with the same three indices share a vertex, and emplace returns the
                // existing one. A cube with flat normals has 8 positions but ends up with 24
                // vertices, as each position meets three normals.
                auto [it, inserted] = vertexIndex.emplace(resolved, static_cast<std::uint32_t>(outPositions.size()));
                if (inserted) {
                    outPositions.push_back(positions[static_cast<std::size_t>(p)]);
                    outUvs.push_back(t >= 0 ? uvs[static_cast<std::size_t>(t)] : glm::vec2(0.0f));
                    outNormals.push_back(n >= 0 ? normals[static_cast<std::size_t>(n)] : glm::vec3(0.0f));
                    anyNormals = anyNormals || n >= 0;
                }
                face.push_back(it->second);
            }
            // The mirror flips what reads as clockwise, so the corners are taken in reverse.
            for (std::size_t i = 2; i < face.size(); ++i)
                submeshes.back().insert(submeshes.back().end(), {face[0], face[i], face[i - 1]});
        }
    }
    if (outPositions.empty()) {
        error = file.filename().string() + " holds no faces";
        return nullptr;
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->name = file.stem().string();
    mesh->SetVertices(outPositions);
    mesh->SetUVs(outUvs);
    mesh->SetSubMeshCount(static_cast<int>(submeshes.size()));
    for (std::size_t i = 0; i < submeshes.size(); ++i) mesh->SetTriangles(submeshes[i], static_cast<int>(i), false);
    // Computed normals are used only when no corner named one; this comes after the triangles are
    // set because they are derived from them.
    if (anyNormals) mesh->SetNormals(outNormals);
    else mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

// Returns null only if the file cannot be read, is not an object or declares another type. Later
// problems are added to errors and the material is still returned, so a non-null result does not
// mean there were no errors.
std::shared_ptr<Material> ResourceLoader<Material>::Load(const ResourceFile& source, std::vector<FieldError>& errors) {
    Json document;
    if (!ReadJsonFile(source, document, errors)) return nullptr;
    if (!document.is_object()) {
        errors.push_back({"", "a material is a JSON object"});
        return nullptr;
    }
    if (!CheckDeclaredType(document, std::type_index(typeid(Material)), errors)) return nullptr;
    std::string shaderName = document.value("shader", std::string());
    auto shader = Shader::Find(shaderName);
    if (!shader) errors.push_back({"/shader", "shader '" + shaderName + "' not found; drawing magenta"});
    // The shader may be null here; the material is still built, so its other settings are read and
    // checked.
    auto material = std::make_shared<Material>(shader);
    material->name = source.path;
    // A value of another type is passed over and the material keeps its default queue.
    if (auto queue = document.find("renderQueue"); queue != document.end() && queue->is_number_integer())
        material->renderQueue = queue->get<int>();
    if (auto keywords = document.find("keywords"); keywords != document.end() && keywords->is_array())
        for (const Json& keyword : *keywords)
            if (keyword.is_string()) material->EnableKeyword(keyword.get<std::string>());
    if (auto properties = document.find("properties"); properties != document.end() && properties->is_object()) {
        for (auto it = properties->begin(); it != properties->end(); ++it) {
            const std::string& name = it.key();
            const Json& value = it.value();
            if (value.is_number()) {
                material->SetFloat(name, value.get<float>());
            } else if (value.is_array() && (value.size() == 3 || value.size() == 4) &&
                       std::all_of(value.begin(), value.end(), [](const Json& v) { return v.is_number(); })) {
                // Three numbers leave the fourth at 1, so [1, 0.5, 0] becomes (1, 0.5, 0, 1), an
                // opaque colour when used as one.
                glm::vec4 v(0.0f, 0.0f, 0.0f, 1.0f);
                for (std::size_t i = 0; i < value.size(); ++i) v[static_cast<glm::length_t>(i)] = value[i].get<float>();
                material->SetVector(name, v);
            } else if (value.is_string() && value.get<std::string>().rfind('#', 0) == 0) {
                // Strings starting with # are read as colours and never reach the texture branch.
                // If reading fails, the property is left unset.
                Color color;
                FieldContext context;
                if (FieldCodec<Color>::Read(value, color, errors, context, "/properties/" + name)) material->SetColor(name, color);
            } else if (value.is_string()) {
                auto texture = Resources::Load<Texture2D>(value.get<std::string>());
                if (!texture) {
                    errors.push_back({"/properties/" + name, "texture '" + value.get<std::string>() + "' not found; drawing magenta"});
                    // The placeholder is not owned here, so the pointer gets a deleter that does
                    // nothing; the default one would delete an object that others still use.
                    texture = std::shared_ptr<const Texture2D>(&Texture2D::Missing(), [](const Texture2D*) {});
                }
                material->SetTexture(name, texture);
            } else {
                errors.push_back({"/properties/" + name, "expected a number, an array of 3 or 4 numbers or a texture path"});
            }
        }
    }
    return material;
}

}  // namespace Engine
