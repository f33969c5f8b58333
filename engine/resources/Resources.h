#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace Engine {

/// How a resource type is read from the baked resource tree. Specialise it next to the type:
///
///   template <> struct ResourceLoader<AudioClip> {
///       static std::vector<std::string> Extensions() { return {".wav", ".ogg"}; }
///       static std::shared_ptr<AudioClip> Load(const std::filesystem::path& file, std::string& error);
///   };
///
/// A type may also provide `static std::function<std::shared_ptr<T>()> LoadOffThread(file, error)`
/// style decoding; see `Resources::LoadAsync`. Plain records (types with `Describe`) and text
/// assets have loaders in the engine already.
template <class T, class = void>
struct ResourceLoader;

// The rest of this header (Resources::Load<T>, LoadAsync, UnloadUnusedAssets, PathOf, the root and
// path resolution) is defined by the resources module.

}  // namespace Engine
