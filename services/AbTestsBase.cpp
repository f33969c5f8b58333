/*
 * Turns a game's declared tests into an array addressed by test index. `CreateEntries` lets the
 * derived class declare its tests, which pass through `Add` into `entries`, and
 * `ExtractActiveEntries` then settles clashes over an index. `entries` keeps the tests that lost
 * their slot, so default values can still be looked up for them.
 */
#include "services/AbTestsBase.h"

#include <algorithm>

namespace Norvik::HyperCasual {

namespace {
void LogException(const std::string& message) { Engine::Log::Exception(message, Engine::Log::CaptureStackTrace(1)); }
}  // namespace

AbTestEntries AbTestsBase::CreateEntries() {
    // Without this a second call would report the tests as declared twice.
    entries.clear();
    OnCreateEntries();
    return ExtractActiveEntries();
}

std::optional<std::string> AbTestsBase::GetDefaultValue(const std::string& prefix) const {
    const AbTestEntry* entry = Find(prefix);
    if (!entry || entry->values.empty()) return std::nullopt;
    return entry->values[0];
}

const AbTestEntry* AbTestsBase::Find(const std::string& prefix) const {
    for (const auto& entry : entries)
        if (entry->prefix == prefix) return entry.get();
    return nullptr;
}

void AbTestsBase::ReportUnknownMember(const std::string& prefix) {
    LogException("AbTestsBase.Set: '" + prefix + "' is not a member of the test index enumeration");
}

void AbTestsBase::Add(std::int32_t index, const std::string& prefix, std::vector<std::string> values,
                      AbTestEntry::RequiredFeature requiredFeature) {
    if (Find(prefix)) {
        LogException("AbTestsBase.Set: the test '" + prefix + "' is declared twice");
        return;
    }
    entries.push_back(std::make_shared<const AbTestEntry>(index, prefix, std::move(values), requiredFeature));
}

AbTestEntries AbTestsBase::ExtractActiveEntries() const {
    std::int32_t last = -1;
    for (const auto& entry : entries) last = std::max(last, entry->index);
    if (last >= maxTestIndex) {
        LogException("AB Test index over 100. BUG!");
        // One index that is too high turns off the whole set: the array is empty and the loop
        // below skips its entries.
        last = -1;
    }

    // Tests at 0 and 3 give four slots, with 1 and 2 left null; no tests give none.
    AbTestEntries active(static_cast<std::size_t>(last + 1));
    for (const auto& entry : entries) {
        if (entry->index < 0 || entry->index > last) continue;
        // If {"a"} holds the slot, {"a", "b"} replaces it; a later {"c", "d"} is logged and
        // dropped, and a later one-value entry is dropped silently.
        auto& slot = active[static_cast<std::size_t>(entry->index)];
        // A one-value entry tests nothing, so any entry with a real choice takes its place.
        if (!slot || slot->values.size() < 2) {
            slot = entry;
        } else if (entry->values.size() >= 2) {
            LogException("AB Test Index Duplication: " + std::to_string(entry->index) + ": " + slot->prefix + " and " +
                         entry->prefix + " values:" + std::to_string(entry->values.size()));
        }
    }

    std::string listing = "[Active AB Tests]";
    for (std::size_t i = 0; i < active.size(); ++i)
        listing += "\n" + std::to_string(i) + "\t" + (active[i] ? active[i]->prefix : std::string());
    Engine::Log::Info(listing);
    return active;
}

}  // namespace Norvik::HyperCasual
