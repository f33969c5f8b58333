#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/resources/Fields.h"

namespace Engine {

class World;

/// How a resource type is read from the baked resource tree. Specialise it next to the type:
///
///   template <> struct ResourceLoader<AudioClip> {
///       static constexpr bool threadSafe = true;   // optional: Load may run on a worker thread
///       static std::vector<std::string> Extensions() { return {".wav", ".ogg"}; }
///       static std::shared_ptr<AudioClip> Load(const std::filesystem::path& file, std::string& error);
///   };
///
/// `Load` returns the asset, or null with `error` set. A loader that finds several problems, or
/// needs the resource path, takes `(const ResourceFile&, std::vector<FieldError>&)` instead; it
/// may return an asset together with errors (a record with bad fields still loads). Loaders
/// without `threadSafe = true` run on the main thread and may use `Resources` themselves.
/// Plain records (types with `Describe`), `TextAsset` and `Template` have loaders already.
/// Declare the specialisation in the type's own header: every file that reads an asset field of
/// the type must see it. A type without one can still be held in asset fields (assets made at
/// run time); naming one by path is then an error.
template <class T, class = void>
struct ResourceLoader;

/// The file behind a resource path, as loaders see it.
struct ResourceFile {
    std::string path;             ///< resource path: relative to the root, '/'-separated, no extension
    std::filesystem::path file;   ///< the file on disk
    std::string displayName;      ///< root-relative file name used in messages ("Levels/Level1.json")
};

/// A resource loader with its type erased, as the cache and the async queue use it.
struct LoaderInfo {
    std::type_index type;
    std::vector<std::string> extensions;
    bool threadSafe = false;
    std::shared_ptr<const void> (*load)(const ResourceFile& source, std::vector<FieldError>& errors);
};

template <class T>
const LoaderInfo& LoaderInfoOf();

/// An operation that completes on a later frame (never in the frame it was started), pumped by
/// the current world. Callbacks run on the main thread.
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;

    bool isDone() const { return done; }
    /// 0 while waiting, 1 when done.
    float progress() const { return done ? 1.0f : 0.0f; }
    /// Runs `callback` once when the operation completes; at once if it already has.
    void OnCompleted(std::function<void()> callback);

    /// Marks it done and runs the callbacks. For the resource queue.
    void Complete();

private:
    bool done = false;
    std::vector<std::function<void()>> callbacks;
};

/// An asynchronous load; `asset` is null until done, and stays null when the load failed.
class AssetRequest : public AsyncOperation {
public:
    std::shared_ptr<const void> untypedAsset;
};

template <class T>
class ResourceRequest final : public AssetRequest {
public:
    std::shared_ptr<const T> asset() const { return std::static_pointer_cast<const T>(untypedAsset); }
};

/// Assets loaded by path from the resource root (the baked content folder). Paths are relative
/// to the root, '/'-separated and without extension ("Levels/Level1"); a path that leaves the root
/// (`..`, absolute, or through a symlink pointing outside) is refused. Loaded assets are cached
/// per (type, path): loading again returns the same object until `UnloadUnusedAssets` drops it.
/// Main thread only.
class Resources {
public:
    /// Sets the folder resource paths are relative to; clears the cache.
    static void SetRoot(const std::filesystem::path& root);
    /// The root in use: the one set, else `<executable dir>/resources` when it exists, else the
    /// build's resource folder.
    static std::filesystem::path Root();

    /// The asset, or null after logging one error per problem (naming the file and the place).
    template <class T>
    static std::shared_ptr<const T> Load(std::string_view path);
    /// As `Load`, but the problems are returned ("file: place: message") instead of logged. A
    /// record with bad fields is returned with its errors.
    template <class T>
    static std::shared_ptr<const T> TryLoad(std::string_view path, std::vector<std::string>& errors);

    /// Loads on a later frame: on a worker thread when the loader is thread-safe (handed over on
    /// the main thread), else on the main thread. Problems are logged as by `Load`.
    template <class T>
    static std::shared_ptr<ResourceRequest<T>> LoadAsync(std::string_view path);

    /// Drops, on a later frame, every cached asset that nothing outside the cache holds.
    static std::shared_ptr<AsyncOperation> UnloadUnusedAssets();

    /// The resource path an asset was loaded from, "" for one that did not come from here.
    static std::string PathOf(const void* asset);
    template <class T>
    static std::string PathOf(const std::shared_ptr<const T>& asset) { return PathOf(static_cast<const void*>(asset.get())); }

    /// The file a resource path names for a loader with these extensions (tried in order), or
    /// nothing with `error` set.
    static bool Resolve(std::string_view path, const std::vector<std::string>& extensions, ResourceFile& out,
                        std::string& error);
    /// Whether `path` is a well-formed resource path; `error` says why not.
    static bool IsValidPath(std::string_view path, std::string& error);

    /// Number of assets in the cache.
    static int CachedCount();

    // Type-erased forms of the above, used by the templates.
    static std::shared_ptr<const void> LoadErased(const LoaderInfo& loader, std::string_view path,
                                                  std::vector<std::string>* errors);
    static void LoadAsyncErased(const LoaderInfo& loader, std::string_view path, std::shared_ptr<AssetRequest> request);
};

/// Reads a JSON document from a file; a syntax error is reported with its line and column.
bool ReadJsonFile(const ResourceFile& source, Json& out, std::vector<FieldError>& errors);
/// Checks the document's "$type" against the record type `type` (when that type is registered).
bool CheckDeclaredType(const Json& document, std::type_index type, std::vector<FieldError>& errors);

// --- built-in loaders ------------------------------------------------------------------------

/// Plain records: a ".json" object of their fields. Missing keys keep defaults, unknown keys are
/// ignored, a wrong type is an error and leaves the field at its default.
template <class T>
struct ResourceLoader<T, std::enable_if_t<Describable<T> && !std::is_base_of_v<Object, T>>> {
    static std::vector<std::string> Extensions() { return {".json"}; }
    static std::shared_ptr<T> Load(const ResourceFile& source, std::vector<FieldError>& errors) {
        Json document;
        if (!ReadJsonFile(source, document, errors)) return nullptr;
        if (!CheckDeclaredType(document, std::type_index(typeid(T)), errors)) return nullptr;
        auto record = std::make_shared<T>();
        FieldContext context;
        FieldCodec<T>::Read(document, *record, errors, context, "");
        return record;
    }
};

namespace detail {

template <class T>
concept ReportingLoader = requires(const ResourceFile& source, std::vector<FieldError>& errors) {
    { ResourceLoader<T>::Load(source, errors) };
};

template <class T>
constexpr bool IsThreadSafeLoader() {
    if constexpr (requires { ResourceLoader<T>::threadSafe; }) return ResourceLoader<T>::threadSafe;
    else return false;
}

template <class T>
std::shared_ptr<const void> LoadThroughLoader(const ResourceFile& source, std::vector<FieldError>& errors) {
    if constexpr (ReportingLoader<T>) {
        return ResourceLoader<T>::Load(source, errors);
    } else {
        std::string error;
        std::shared_ptr<const T> asset = ResourceLoader<T>::Load(source.file, error);
        if (!asset || !error.empty()) errors.push_back({"", error.empty() ? "could not be loaded" : error});
        return asset;
    }
}

template <class T>
concept HasResourceLoader = requires { ResourceLoader<T>::Extensions(); };

template <class T>
std::shared_ptr<const void> LoadForField(const std::string& path, std::string& error) {
    if constexpr (HasResourceLoader<T>) {
        std::vector<std::string> errors;
        auto asset = Resources::LoadErased(LoaderInfoOf<T>(), path, &errors);
        for (const std::string& message : errors) error += (error.empty() ? "" : "; ") + message;
        return asset;
    } else {
        error = "'" + path + "': assets of this type are made at run time, not loaded from resources";
        return nullptr;
    }
}

}  // namespace detail

template <class T>
const LoaderInfo& LoaderInfoOf() {
    static const LoaderInfo info{std::type_index(typeid(T)), ResourceLoader<T>::Extensions(),
                                 detail::IsThreadSafeLoader<T>(), &detail::LoadThroughLoader<T>};
    return info;
}

template <class T>
const AssetType& AssetTypeOf() {
    static const AssetType type{typeid(T), &detail::LoadForField<T>};
    return type;
}

template <class T>
std::shared_ptr<const T> Resources::Load(std::string_view path) {
    return std::static_pointer_cast<const T>(LoadErased(LoaderInfoOf<T>(), path, nullptr));
}

template <class T>
std::shared_ptr<const T> Resources::TryLoad(std::string_view path, std::vector<std::string>& errors) {
    return std::static_pointer_cast<const T>(LoadErased(LoaderInfoOf<T>(), path, &errors));
}

template <class T>
std::shared_ptr<ResourceRequest<T>> Resources::LoadAsync(std::string_view path) {
    auto request = std::make_shared<ResourceRequest<T>>();
    LoadAsyncErased(LoaderInfoOf<T>(), path, request);
    return request;
}

}  // namespace Engine
