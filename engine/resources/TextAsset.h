#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/resources/Resources.h"

namespace Engine {

/// The contents of a text or binary file in the resource tree, as loaded.
struct TextAsset {
    std::string text;  ///< the file's bytes, unchanged
};

template <>
struct ResourceLoader<TextAsset> {
    static constexpr bool threadSafe = true;
    static std::vector<std::string> Extensions() { return {".txt", ".json", ".bytes"}; }
    static std::shared_ptr<TextAsset> Load(const std::filesystem::path& file, std::string& error);
};

}  // namespace Engine
