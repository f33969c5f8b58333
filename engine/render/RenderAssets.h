#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace Engine {

// The resource loaders of textures, meshes and materials sit next to their types (Texture.h,
// Mesh.h, Material.h) so every file that reads such a field sees them; this header brings the
// three together with the image file helpers.

/// Decodes an image file (for tools and tests that read files outside the resource tree).
std::shared_ptr<Texture2D> LoadImageFile(const std::filesystem::path& file, std::string& error);
/// Writes RGBA8 rows (top first) as a PNG; false with `error` set when the file cannot be written.
bool WritePng(const Texture2D& image, const std::filesystem::path& file, std::string& error);

}  // namespace Engine
