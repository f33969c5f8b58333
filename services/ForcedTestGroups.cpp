/*
 * Turns a hand-written list of group names into one forced group per A/B test. `Parse` cuts the
 * text at commas and line feeds, trims each piece, finds its test with `TestOf` and stores the
 * whole group name in the slot at that test's index.
 */
#include "services/ForcedTestGroups.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace Norvik::HyperCasual {

namespace {

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

/// The active test that `group` names: the longest prefix followed by "_" and a value.
const AbTestEntry* TestOf(std::string_view group, const AbTestEntries& entries) {
    const AbTestEntry* named = nullptr;
    // The length test demands at least one character of value, so "CameraBowMode_" names nothing.
    // With the prefixes "Level" and "Level_Table", the group "Level_Table_2" fits both and goes to
    // the longer one.
    for (const auto& entry : entries) {
        if (!entry || group.size() <= entry->prefix.size() + 1 || !group.starts_with(entry->prefix + "_")) continue;
        if (!named || entry->prefix.size() > named->prefix.size()) named = entry.get();
    }
    return named;
}

bool IsCandidate(const AbTestEntry& entry, std::string_view value) {
    return std::find(entry.values.begin(), entry.values.end(), value) != entry.values.end();
}

}  // namespace

std::vector<std::string> ForcedTestGroups::Parse(std::string_view text, const AbTestEntries& entries) {
    // Entry indices serve as positions here, so each must be below `entries.size()`.
    std::vector<std::string> forced(entries.size());
    while (!text.empty()) {
        std::size_t end = text.find_first_of(",\n");
        std::string_view group = Trimmed(text.substr(0, end));
        // Drops the piece together with its separator; the last piece has none, so the text is
        // emptied and the loop ends.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (group.empty()) continue;
        const AbTestEntry* entry = TestOf(group, entries);
        if (!entry) {
            Engine::Log::Warning("ForcedTestGroups: '" + std::string(group) + "' names no active test; ignored");
            continue;
        }
        forced[static_cast<std::size_t>(entry->index)] = std::string(group);
        Engine::Log::Info("ForcedTestGroups: " + std::string(group) + " replaces the drawn group");
        // Values outside the draw are allowed on purpose (the fallback level table is one), but
        // a typo should not pass unnoticed.
        if (!IsCandidate(*entry, group.substr(entry->prefix.size() + 1)))
            Engine::Log::Warning("ForcedTestGroups: " + std::string(group) + " is not one of the drawn candidates");
    }
    return forced;
}

}  // namespace Norvik::HyperCasual
