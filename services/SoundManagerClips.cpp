/*
 * Loads clips on request and keeps them in two collections that must stay in step: a map for
 * lookup by name and a list ordered by latest request. Each clip stores its own list position, so
 * it can be moved or erased without a search. `Load` adds or refreshes an entry, `Update` polls
 * the loads and trims from the old end, and `Unload` removes a clip from both. Referenced or
 * loading clips are not trimmed.
 */
#include <utility>

#include "engine/core/Log.h"
#include "services/SoundManager.h"

namespace Norvik {

// --- Clip ------------------------------------------------------------------------------------

SoundManager::Clip::Clip(std::string name, std::shared_ptr<Engine::ResourceRequest<Engine::AudioClip>> loadRequest,
                         bool useNativeAudio)
    : loadRequest(std::move(loadRequest)), useNativeAudio(useNativeAudio), name(std::move(name)) {}

void SoundManager::Clip::Update() {
    // Once a result or an error is stored the clip no longer counts as loading, so a failure is
    // logged only once.
    if (!Loading() || !loadRequest || !loadRequest->isDone()) return;
    // The request is typed, so a finished load holds a sound clip or nothing; the resources have
    // already logged why a file did not load.
    loadedClip = loadRequest->asset();
    if (!loadedClip) {
        exception = "can't load asset name=" + name;
        Engine::Log::Error("SoundManager: " + *exception);
    }
}

void SoundManager::Clip::Release() {
    loadedClip.reset();
    // The request goes too, as it can still hand out the sound.
    loadRequest.reset();
}

// --- ClipManager -----------------------------------------------------------------------------

SoundManager::ClipManager::ClipManager(const std::string& assetRootPath, int cacheSize)
    : cacheSize(cacheSize), rootPath(assetRootPath.empty() ? "" : assetRootPath + "/") {}

std::shared_ptr<SoundManager::Clip> SoundManager::ClipManager::Load(const std::string& name, bool useNativeAudio) {
    if (auto found = clips.find(name); found != clips.end()) {
        std::shared_ptr<Clip>& clip = found->second;
        // Splicing moves the node without invalidating `listNode`. A hit returns the clip as it
        // is, even one whose load failed, and ignores `useNativeAudio`.
        rankedClips.splice(rankedClips.begin(), rankedClips, clip->listNode);
        return clip;
    }
    auto clip = std::make_shared<Clip>(name, Engine::Resources::LoadAsync<Engine::AudioClip>(rootPath + name),
                                       useNativeAudio);
    rankedClips.push_front(clip);
    // Stored so that later hits and `Unload` find the node directly.
    clip->listNode = rankedClips.begin();
    clips.emplace(name, clip);
    return clip;
}

void SoundManager::ClipManager::Update() {
    for (const std::shared_ptr<Clip>& clip : rankedClips) clip->Update();

    // Walks from the least recently requested clip and may stay over the limit if too many are in
    // use. With size 2 and A, B, C, D, where D is referenced, D is skipped, C and B are unloaded,
    // and A and D remain.
    auto node = rankedClips.end();
    while (node != rankedClips.begin() && static_cast<int>(rankedClips.size()) > cacheSize) {
        --node;
        Clip& clip = **node;
        if (clip.Referenced() || clip.Loading()) continue;
        // Erasing a list node leaves its successor valid, and stepping back from there reaches the
        // next older candidate.
        auto next = std::next(node);
        Unload(clip);
        node = next;
    }
}

void SoundManager::ClipManager::UnloadUnused() {
    for (auto node = rankedClips.begin(); node != rankedClips.end();) {
        // Steps on before `Unload` erases the node.
        Clip& clip = **node++;
        if (!clip.Referenced() && !clip.Loading()) Unload(clip);
    }
}

void SoundManager::ClipManager::TryUnload(const std::string& name) {
    auto found = clips.find(name);
    if (found == clips.end()) return;
    Clip& clip = *found->second;
    clip.referenceCount -= 1;
    // A clip still loading stays in the cache and is left to later trimming.
    if (clip.referenceCount <= 0 && !clip.Loading()) Unload(clip);
}

// Callers check beforehand that no references are counted and the load is over.
void SoundManager::ClipManager::Unload(Clip& clip) {
    // Keep the clip alive until it is out of both collections: `clips` may hold the last owner.
    std::shared_ptr<Clip> keep = *clip.listNode;
    rankedClips.erase(clip.listNode);
    clips.erase(clip.name);
    clip.Release();
}

bool SoundManager::ClipManager::IsLoading(const std::string& name) const {
    const Clip* clip = Find(name);
    return clip && clip->Loading();
}

float SoundManager::ClipManager::GetClipLength(const std::string& name) const {
    const Clip* clip = Find(name);
    // Also 0 while loading or after a failed load.
    return clip ? clip->Length() : 0.0f;
}

// Leaves the recency order alone; the pointer is good only while the clip stays cached.
const SoundManager::Clip* SoundManager::ClipManager::Find(const std::string& name) const {
    auto found = clips.find(name);
    return found == clips.end() ? nullptr : found->second.get();
}

std::vector<std::string> SoundManager::ClipManager::RankedNames() const {
    std::vector<std::string> names;
    names.reserve(rankedClips.size());
    for (const std::shared_ptr<Clip>& clip : rankedClips) names.push_back(clip->Name());
    return names;
}

void SoundManager::ClipManager::Dispose() {
    // Ignores reference counts: a channel still holding a clip keeps the object but not its sound.
    for (const std::shared_ptr<Clip>& clip : rankedClips) clip->Release();
    rankedClips.clear();
    clips.clear();
}

}  // namespace Norvik
