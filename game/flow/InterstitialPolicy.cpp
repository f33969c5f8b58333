/*
 * Turns a variant's policy asset into yes-or-no answers about interstitials after a clear or a
 * fail. Load finds the asset by the variant's name and hands it out as read-only. Both questions
 * then look up their position through EntryAt, and where that gives no entry they fall back to the
 * policy's own defaults.
 */
#include "game/flow/InterstitialPolicy.h"

#include "engine/resources/AssetTypes.h"
#include "engine/resources/Resources.h"

namespace Game {

ENGINE_ASSET(InterstitialPolicy);

void InterstitialPolicy::Entry::Describe(Engine::Fields& f) {
    f("note", note);
    f("showOnClear", showOnClear);
    f("showOnFail", showOnFail);
}

std::shared_ptr<const InterstitialPolicy> InterstitialPolicy::Load(std::string_view levelTableName) {
    const std::string path = std::string(AssetPathPrefix) + std::string(levelTableName);
    // A variant without a policy is normal: the caller then attempts an interstitial every time.
    Engine::ResourceFile file;
    std::string error;
    // Resolving the path first lets a missing variant end here with a null result, before Load is
    // asked for it.
    if (!Engine::Resources::Resolve(path, Engine::LoaderInfoOf<InterstitialPolicy>().extensions, file, error))
        return nullptr;
    return Engine::Resources::Load<InterstitialPolicy>(path);
}

const InterstitialPolicy::Entry* InterstitialPolicy::EntryAt(int levelIndexInLoop) const {
    // With three elements, positions 0 to 2 reach the vector, while -1 and 3 give null. An unset
    // element gives null too, so callers treat both cases alike.
    if (levelIndexInLoop < 0 || static_cast<std::size_t>(levelIndexInLoop) >= perLevel.size()) return nullptr;
    const std::optional<Entry>& entry = perLevel[static_cast<std::size_t>(levelIndexInLoop)];
    return entry ? &*entry : nullptr;
}

bool InterstitialPolicy::ShowOnClear(int levelIndexInLoop) const {
    const Entry* entry = EntryAt(levelIndexInLoop);
    return entry ? entry->showOnClear : defaultShowOnClear;
}

bool InterstitialPolicy::ShowOnFail(int levelIndexInLoop) const {
    const Entry* entry = EntryAt(levelIndexInLoop);
    return entry ? entry->showOnFail : defaultShowOnFail;
}

void InterstitialPolicy::Describe(Engine::Fields& f) {
    f("defaultShowOnClear", defaultShowOnClear);
    f("defaultShowOnFail", defaultShowOnFail);
    f("perLevel", perLevel);
    f("firstInterstitialAfterClears", firstInterstitialAfterClears);
}

}  // namespace Game
