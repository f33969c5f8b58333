/*
 * Turns resource paths into loaded assets and keeps one shared instance per type and path. A
 * direct load goes from the cache lookup through the path checks and the loader back into the
 * cache. An asynchronous one is queued on the current world and finishes in a later frame, with
 * thread-safe loaders running on a worker pool in between. Workers hand results over through their
 * job, while the root, the cache and the path map are used without a lock, so loads and the queue
 * must stay on one thread. The JSON helpers at the end read and check content files.
 */
#include "engine/resources/Resources.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Threading.h"
#include "engine/resources/AssetTypes.h"
#include "engine/resources/ContentLimits.h"
#include "engine/resources/JsonText.h"

namespace Engine {

namespace fs = std::filesystem;

namespace {

using CacheKey = std::pair<std::type_index, std::string>;

// The key holds the type as well as the path, so one path can be loaded as two asset types. The
// paths map leads from an asset's address back to its path and changes together with the cache,
// since an address left behind could later belong to a different object. An empty root means it
// hasn't been looked up yet.
struct ResourceState {
    std::optional<fs::path> root;
    std::map<CacheKey, std::shared_ptr<const void>> cache;
    std::unordered_map<const void*, std::string> paths;
};

ResourceState& State() {
    static ResourceState state;
    return state;
}

fs::path ExecutableDirectory() {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path();
}

// If the executable can't be found, the first choice is the relative path "resources", taken from
// the working directory. The fallback is returned without checking that it exists.
fs::path DefaultRoot() {
    fs::path beside = ExecutableDirectory() / "resources";
    std::error_code error;
    if (!beside.empty() && fs::is_directory(beside, error)) return beside;
#ifdef BRAKEFIN_BUILD_RESOURCE_DIR
    return fs::path(BRAKEFIN_BUILD_RESOURCE_DIR);
#else
    return beside;
#endif
}

// Compares whole path components, so /data/res2 isn't inside /data/res although the text begins
// the same. Both paths have to be canonical, as links and ".." aren't resolved here.
bool IsInside(const fs::path& file, const fs::path& root) {
    auto fileIt = file.begin();
    for (auto rootIt = root.begin(); rootIt != root.end(); ++rootIt, ++fileIt) {
        if (rootIt->empty()) continue;  // trailing separator
        if (fileIt == file.end() || *fileIt != *rootIt) return false;
    }
    return true;
}

void Report(std::vector<std::string>* errors, std::string message) {
    if (errors) errors->push_back(std::move(message));
    else Log::Error(message);
}

std::string Located(const ResourceFile& source, const FieldError& error) {
    return source.displayName + ": " + error.ToString();
}

// The first asset stored under a key stays: if one is already there, the argument is replaced by
// it, so the caller goes on with the shared instance.
void Cache(const LoaderInfo& loader, const std::string& path, std::shared_ptr<const void>& asset) {
    auto [it, inserted] = State().cache.emplace(CacheKey(loader.type, path), asset);
    if (inserted) State().paths[asset.get()] = path;
    asset = it->second;
}

std::shared_ptr<const void> FindCached(const LoaderInfo& loader, const std::string& path) {
    auto& cache = State().cache;
    auto it = cache.find(CacheKey(loader.type, path));
    return it == cache.end() ? nullptr : it->second;
}

int DropUnused() {
    ResourceState& state = State();
    int dropped = 0;
    // Dropping an asset may release the last hold on another (a template's nested templates),
    // so repeat until nothing more goes.
    for (bool again = true; again;) {
        again = false;
        for (auto it = state.cache.begin(); it != state.cache.end();) {
            // A count of one means the cache is the sole holder. If A holds B and B is visited
            // first, pass one skips B at two and drops A, pass two drops B, and pass three finds
            // nothing, giving 2.
            if (it->second.use_count() == 1) {
                state.paths.erase(it->second.get());
                // The asset is moved out so that its destructor runs after the map entry is gone
                // and the iterator has moved on.
                std::shared_ptr<const void> last = std::move(it->second);
                it = state.cache.erase(it);
                last.reset();
                again = true;
                ++dropped;
            } else {
                ++it;
            }
        }
    }
    return dropped;
}

// --- worker threads ----------------------------------------------------------------------------

/// A load on a worker thread. The worker writes the result and then sets `finished`; the main
/// thread reads the result only after seeing `finished`.
struct WorkerJob {
    const LoaderInfo* loader = nullptr;
    ResourceFile source;
    std::shared_ptr<const void> asset;
    std::vector<FieldError> errors;
    std::atomic<bool> finished{false};
    bool reported = false;  ///< main thread: errors logged once for every request sharing the job
};

class WorkerPool {
public:
    explicit WorkerPool(unsigned count) {
        for (unsigned i = 0; i < count; ++i) threads.emplace_back([this] { Run(); });
    }
    // Queued jobs still run before the threads end, because Run returns only once the queue is
    // empty. The flag is set under the lock so that a worker about to sleep can't miss the
    // wake-up.
    ~WorkerPool() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& thread : threads) thread.join();
    }
    /// Queues `job` for a worker; a pool without threads loads it at once on the caller's thread.
    void Post(std::shared_ptr<WorkerJob> job) {
        if (threads.empty()) {
            Load(*job);
            return;
        }
        {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(job));
        }
        wake.notify_one();
    }

private:
    void Run() {
        for (;;) {
            std::shared_ptr<WorkerJob> job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !queue.empty(); });
                if (queue.empty()) return;
                job = std::move(queue.front());
                queue.pop_front();
            }
            Load(*job);
        }
    }

    // An exception leaving a thread function would end the process, so a standard one becomes an
    // error entry. The job is marked finished on that path too, or its request would wait forever.
    static void Load(WorkerJob& job) {
        try {
            job.asset = job.loader->load(job.source, job.errors);
        } catch (const std::exception& e) {
            job.asset.reset();
            job.errors.push_back({"", std::string("loader failed: ") + e.what()});
        }
        // The release store pairs with the acquire load in ProcessInput and makes the asset and
        // errors visible there, so it has to stay the last write.
        job.finished.store(true, std::memory_order_release);
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<WorkerJob>> queue;
    std::vector<std::thread> threads;
    bool stopping = false;
};

WorkerPool& Workers() {
    static WorkerPool pool(kPlatformHasThreads ? 2 : 0);
    return pool;
}

// --- the queue pumped by the world -------------------------------------------------------------

/// Pending asynchronous operations of one world, advanced once per frame before Update. An
/// operation never completes in the frame it was started in.
class ResourceQueue final : public WorldSystem {
public:
    explicit ResourceQueue(World& world) : world(world) {}

    struct Pending {
        std::shared_ptr<AsyncOperation> operation;
        std::shared_ptr<AssetRequest> request;  ///< null for an unload
        // Kept as a bare pointer, so the loader must outlive the operation.
        const LoaderInfo* loader = nullptr;
        std::string path;
        std::string error;                      ///< set when the path was refused at the start
        std::shared_ptr<WorkerJob> job;         ///< thread-safe loads
        int startFrame = 0;
    };

    // Starts a worker just for a valid, uncached path with a thread-safe loader; Finish handles
    // the rest. The request is tested first because an unload has no loader.
    void Add(Pending pending) {
        pending.startFrame = world.clock.frameCount;
        if (pending.request && pending.loader->threadSafe && pending.error.empty() &&
            !FindCached(*pending.loader, pending.path))
            pending.job = JobFor(*pending.loader, pending.path, pending.error);
        queue.push_back(std::move(pending));
    }

    void ProcessInput() override {
        // Taken out first, since completion callbacks may call Add and grow the queue during the
        // loop.
        std::vector<Pending> current = std::move(queue);
        queue.clear();
        std::vector<Pending> waiting;
        for (Pending& pending : current) {
            // A load added in frame 10 is held while the count is 10 and can finish from frame 11
            // on, once its worker is done.
            if (pending.startFrame >= world.clock.frameCount || (pending.job && !pending.job->finished.load(std::memory_order_acquire))) {
                waiting.push_back(std::move(pending));
                continue;
            }
            Finish(pending);
        }
        // Operations started by completion callbacks stay behind the ones still waiting.
        waiting.insert(waiting.end(), std::make_move_iterator(queue.begin()), std::make_move_iterator(queue.end()));
        queue = std::move(waiting);
        for (auto it = jobs.begin(); it != jobs.end();)
            it = it->second.expired() ? jobs.erase(it) : std::next(it);
    }

private:
    // Requests for the same asset share a job while one is alive. The path is resolved here and
    // not on the worker, since that reads the shared root. On failure this returns null with the
    // error set, which Finish logs later.
    std::shared_ptr<WorkerJob> JobFor(const LoaderInfo& loader, const std::string& path, std::string& error) {
        CacheKey key(loader.type, path);
        if (auto it = jobs.find(key); it != jobs.end())
            if (auto shared = it->second.lock()) return shared;
        auto job = std::make_shared<WorkerJob>();
        job->loader = &loader;
        if (!Resources::Resolve(path, loader.extensions, job->source, error)) return nullptr;
        jobs[key] = job;
        Workers().Post(job);
        return job;
    }

    // The order of the cases matters: an unload has no loader to use, and a refused path has no
    // job. Complete runs after each of them, so callbacks also fire when a load failed.
    void Finish(Pending& pending) {
        if (!pending.request) {
            DropUnused();
        } else if (!pending.error.empty()) {
            Log::Error(pending.error);
        } else if (pending.job) {
            // Another request or a direct load may have cached the asset while the worker ran;
            // that instance wins and the worker's result is left unused.
            std::shared_ptr<const void> asset = FindCached(*pending.loader, pending.path);
            if (!asset) {
                WorkerJob& job = *pending.job;
                if (!job.reported)
                    for (const FieldError& error : job.errors) Log::Error(Located(job.source, error));
                job.reported = true;
                asset = job.asset;
                if (asset) Cache(*pending.loader, pending.path, asset);
            }
            pending.request->untypedAsset = std::move(asset);
        } else {
            pending.request->untypedAsset = Resources::LoadErased(*pending.loader, pending.path, nullptr);
        }
        pending.operation->Complete();
    }

    World& world;
    std::vector<Pending> queue;
    std::map<CacheKey, std::weak_ptr<WorkerJob>> jobs;
};

ResourceQueue& QueueOfCurrentWorld() {
    World& world = World::Current();
    if (auto* queue = world.GetSystem<ResourceQueue>()) return *queue;
    return world.AddSystem<ResourceQueue>(world);
}

std::size_t LineStart(std::string_view text, std::size_t offset, int& line) {
    line = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == '\n') {
            ++line;
            start = i + 1;
        }
    return start;
}

}  // namespace

// --- AsyncOperation ----------------------------------------------------------------------------

void AsyncOperation::OnCompleted(std::function<void()> callback) {
    if (!callback) return;
    if (done) callback();
    else callbacks.push_back(std::move(callback));
}

void AsyncOperation::Complete() {
    if (done) return;
    // Set before the callbacks run, so one that calls OnCompleted is served at once and not put on
    // a list that won't run again.
    done = true;
    std::vector<std::function<void()>> pending = std::move(callbacks);
    callbacks.clear();
    for (auto& callback : pending) {
        try {
            callback();
        } catch (const std::exception& e) {
            Log::Exception(e);
        }
    }
}

// --- root and paths ----------------------------------------------------------------------------

void Resources::SetRoot(const fs::path& root) {
    ResourceState& state = State();
    state.root = root;
    // Cached entries belong to the old root, where a path may name another file. Assets held
    // elsewhere live on, but PathOf no longer knows them.
    state.cache.clear();
    state.paths.clear();
}

fs::path Resources::Root() {
    ResourceState& state = State();
    if (!state.root) state.root = DefaultRoot();
    return *state.root;
}

bool Resources::IsValidPath(std::string_view path, std::string& error) {
    auto refuse = [&](const std::string& why) {
        error = "resource path '" + std::string(path) + "' " + why;
        return false;
    };
    if (path.empty()) return refuse("is empty");
    if (path.front() == '/') return refuse("is absolute; resource paths are relative to the resource root");
    if (path.find('\\') != std::string_view::npos) return refuse("contains '\\'; separate folders with '/'");
    if (path.find('\0') != std::string_view::npos) return refuse("contains a NUL character");
    std::size_t start = 0;
    // The bound includes path.size() so that a trailing slash is seen: "ui/" gives "ui" and then
    // an empty part, which is refused.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part == "..") return refuse("leaves the resource root");
        if (part.empty() || part == ".") return refuse("has an empty or '.' folder name");
        start = end + 1;
    }
    return true;
}

// The first extension that exists decides: if that file is refused, later ones aren't tried. With
// .json and .txt, "ui/menu" falls to ui/menu.txt only when ui/menu.json is absent.
bool Resources::Resolve(std::string_view path, const std::vector<std::string>& extensions, ResourceFile& out,
                        std::string& error) {
    if (!IsValidPath(path, error)) return false;
    const fs::path root = Root();
    std::error_code status;
    std::string tried;
    for (const std::string& extension : extensions) {
        std::string relative = std::string(path) + extension;
        fs::path candidate = root / relative;
        if (!fs::exists(candidate, status)) {
            tried += (tried.empty() ? "" : ", ") + relative;
            continue;
        }
        // Canonical paths follow symbolic links, so a link under the root that points out of it is
        // caught, which the text check can't do. The root is resolved too, as it may itself be
        // reached through a link.
        fs::path real = fs::canonical(candidate, status);
        fs::path realRoot = fs::canonical(root, status);
        if (status || !IsInside(real, realRoot)) {
            error = "resource path '" + std::string(path) + "' leaves the resource root (" + relative + " points to " +
                    real.string() + ")";
            return false;
        }
        if (!fs::is_regular_file(real, status)) {
            error = relative + " is not a file";
            return false;
        }
        out.path = std::string(path);
        out.file = real;
        out.displayName = relative;
        return true;
    }
    error = "no resource '" + std::string(path) + "': none of " + tried + " exists under " + root.string();
    return false;
}

// --- loading -----------------------------------------------------------------------------------

std::shared_ptr<const void> Resources::LoadErased(const LoaderInfo& loader, std::string_view path,
                                                  std::vector<std::string>* errors) {
    std::string key(path);
    if (auto cached = FindCached(loader, key)) return cached;
    ResourceFile source;
    std::string error;
    if (!Resolve(path, loader.extensions, source, error)) {
        Report(errors, error);
        return nullptr;
    }
    std::vector<FieldError> problems;
    std::shared_ptr<const void> asset;
    try {
        asset = loader.load(source, problems);
    } catch (const std::exception& e) {
        asset.reset();
        problems.push_back({"", std::string("loader failed: ") + e.what()});
    }
    // Problems are reported even when an asset came back, so a partly faulty file can still load.
    for (const FieldError& problem : problems) Report(errors, Located(source, problem));
    // A failed load isn't cached, so the next call tries again.
    if (asset) Cache(loader, key, asset);
    else if (auto early = State().cache.find(CacheKey(loader.type, key)); early != State().cache.end()) {
        // A template that failed may have been handed out to its own fields while it loaded.
        State().paths.erase(early->second.get());
        State().cache.erase(early);
    }
    return asset;
}

// A bad path isn't reported here: its error is queued and logged in Finish, so failure arrives
// through the same completion as success.
void Resources::LoadAsyncErased(const LoaderInfo& loader, std::string_view path, std::shared_ptr<AssetRequest> request) {
    ResourceQueue::Pending pending;
    pending.operation = request;
    pending.request = std::move(request);
    pending.loader = &loader;
    pending.path = std::string(path);
    IsValidPath(path, pending.error);
    QueueOfCurrentWorld().Add(std::move(pending));
}

// Leaving the request null marks an unload. Assets are dropped in a later frame, so those released
// in between go too.
std::shared_ptr<AsyncOperation> Resources::UnloadUnusedAssets() {
    auto operation = std::make_shared<AsyncOperation>();
    ResourceQueue::Pending pending;
    pending.operation = operation;
    QueueOfCurrentWorld().Add(std::move(pending));
    return operation;
}

std::string Resources::PathOf(const void* asset) {
    if (!asset) return {};
    auto& paths = State().paths;
    auto it = paths.find(asset);
    return it == paths.end() ? std::string() : it->second;
}

int Resources::CachedCount() { return static_cast<int>(State().cache.size()); }

// --- JSON files --------------------------------------------------------------------------------

bool ReadJsonFile(const ResourceFile& source, Json& out, std::vector<FieldError>& errors) {
    std::error_code status;
    const std::uintmax_t size = fs::file_size(source.file, status);
    // Checked before reading, so an oversized file isn't pulled into memory. If the size can't be
    // found, the open below decides.
    if (!status && size > ContentLimits::maxFileBytes) {
        errors.push_back({"", "the file is " + std::to_string(size) + " bytes, more than the " +
                                  std::to_string(ContentLimits::maxFileBytes) + " a content file may hold"});
        return false;
    }
    std::ifstream stream(source.file, std::ios::binary);
    if (!stream) {
        errors.push_back({"", "cannot open the file"});
        return false;
    }
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    const std::string text = buffer.str();
    JsonTextError error;
    if (!ParseJsonText(text, out, error)) {
        int line = 1;
        std::size_t start = LineStart(text, error.offset, line);
        errors.push_back({"line " + std::to_string(line) + ", column " + std::to_string(error.offset - start + 1),
                          error.message});
        return false;
    }
    if (!out.is_object()) {
        errors.push_back({"", std::string("expected a JSON object at the top, got ") + out.type_name()});
        return false;
    }
    return true;
}

// A missing $type passes, and so does an asset type that isn't registered; a value that isn't a
// string, or a name differing from the registered one, fails.
bool CheckDeclaredType(const Json& document, std::type_index type, std::vector<FieldError>& errors) {
    auto declared = document.find("$type");
    if (declared == document.end()) return true;
    if (!declared->is_string()) {
        errors.push_back({"/$type", "expected a type name, got " + declared->dump()});
        return false;
    }
    const AssetTypes::Entry* entry = AssetTypes::Find(type);
    if (entry && entry->name != declared->get<std::string>()) {
        errors.push_back({"/$type", "the file holds a '" + declared->get<std::string>() + "', not a '" + entry->name + "'"});
        return false;
    }
    return true;
}

}  // namespace Engine
