/*
 * Reads A/B values from strings stored by test index. Lookups go through `GetTestGroupRawValue`,
 * which chooses between the forced and the stored list; `TryGetTestGroupStringValue` strips the
 * prefix, the string getters fall back to a default where that fails, and the bool and int getters
 * parse the resulting text. Nothing is cached, so a change to the lists shows at the next call.
 */
#include "services/AbTestValueList.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace Norvik::HyperCasual {

std::optional<std::string> AbTestValueList::At(const std::vector<std::string>* list, std::int32_t index) {
    if (!list || index < 0 || static_cast<std::size_t>(index) >= list->size()) return std::nullopt;
    return (*list)[static_cast<std::size_t>(index)];
}

std::optional<std::string> AbTestValueList::GetTestGroupRawValue(std::int32_t index) const {
    if (IsForced(index)) return At(forced, index);
    return At(values, index);
}

bool AbTestValueList::IsForced(std::int32_t index) const {
    auto value = At(forced, index);
    // An empty forced string means "not forced", so the stored value is read.
    return value && !value->empty();
}

bool AbTestValueList::TryGetTestGroupStringValue(std::string& value, std::int32_t index,
                                                 const std::string& prefix) const {
    auto raw = GetTestGroupRawValue(index);
    std::string head = prefix + "_";
    // On failure `value` keeps what the caller had in it. With prefix "speed", "speed_fast" gives
    // "fast" and "speed_" succeeds with an empty value.
    if (!raw || !raw->starts_with(head)) return false;
    value = raw->substr(head.size());
    return true;
}

bool AbTestValueList::HasTestGroupValue(const AbTestEntry& entry) const {
    std::string unused;
    return TryGetTestGroupStringValue(unused, entry.index, entry.prefix);
}

std::string AbTestValueList::GetTestGroupStringValue(std::int32_t index, const std::string& prefix,
                                                     const std::string& defaultValue) const {
    std::string value;
    return TryGetTestGroupStringValue(value, index, prefix) ? value : defaultValue;
}

std::string AbTestValueList::GetTestGroupStringValue(const AbTestEntry& entry) const {
    return GetTestGroupStringValue(entry.index, entry.prefix, entry.values.empty() ? std::string() : entry.values[0]);
}

bool AbTestValueList::GetTestGroupBoolValue(const AbTestEntry& entry) const {
    // An unassigned test parses its first value, so a `CreateBool` entry gives true; text that is
    // neither "on" nor "off" gives false.
    return ToBool(GetTestGroupStringValue(entry)).value_or(false);
}

std::int32_t AbTestValueList::GetTestGroupIntValue(const AbTestEntry& entry) const {
    return ToInt(GetTestGroupStringValue(entry)).value_or(0);
}

std::optional<std::int32_t> AbTestValueList::GetTestGroupIntNullableValue(const AbTestEntry& entry) const {
    return ToInt(GetTestGroupStringValue(entry));
}

std::optional<bool> AbTestValueList::ToBool(const std::optional<std::string>& value) {
    if (!value || value->empty() || *value == "null") return std::nullopt;
    std::string lower = *value;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "on") return true;
    if (lower == "off") return false;
    return std::nullopt;
}

std::optional<std::int32_t> AbTestValueList::ToInt(const std::optional<std::string>& value) {
    if (!value || value->empty() || *value == "null") return std::nullopt;
    const char* begin = value->data();
    const char* end = begin + value->size();
    // `from_chars` takes a minus but no plus. "+5" is read from the 5; "+-5" keeps its plus and
    // fails instead of giving -5.
    if (*begin == '+' && end - begin > 1 && begin[1] != '-') ++begin;  // an explicit plus sign is allowed
    std::int32_t parsed = 0;
    auto [last, error] = std::from_chars(begin, end, parsed);
    if (error != std::errc() || last != end || begin == end) return std::nullopt;
    return parsed;
}

}  // namespace Norvik::HyperCasual
