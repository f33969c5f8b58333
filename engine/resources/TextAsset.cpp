/*
 * Reads a whole file in binary mode, so no line endings are translated, and returns null with a
 * reason on failure.
 */
#include "engine/resources/TextAsset.h"

#include <fstream>
#include <sstream>

namespace Engine {

std::shared_ptr<TextAsset> ResourceLoader<TextAsset>::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        error = "cannot open the file";
        return nullptr;
    }
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    // An empty file sets failbit on `buffer`, not on `stream`, so it loads as empty text.
    if (stream.bad()) {
        error = "cannot read the file";
        return nullptr;
    }
    auto asset = std::make_shared<TextAsset>();
    asset->text = buffer.str();
    return asset;
}

}  // namespace Engine
