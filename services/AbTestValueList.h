#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/AbTestEntry.h"

namespace Norvik::HyperCasual {

/// A read-only view of the stored A/B values, one per test index. It does not copy the lists:
/// they must outlive the view (the service hub's do). A non-empty forced value at an index (a
/// tester's setting for this install) is read in place of the stored one.
class AbTestValueList {
public:
    explicit AbTestValueList(const std::vector<std::string>* values, const std::vector<std::string>* forced = nullptr)
        : values(values), forced(forced) {}

    /// The forced string at `index` when there is one, else the stored one; none without a list
    /// or past its end.
    std::optional<std::string> GetTestGroupRawValue(std::int32_t index) const;
    /// True when a forced value replaces the stored one at `index`.
    bool IsForced(std::int32_t index) const;
    /// True when the stored string starts with prefix + "_"; `value` is then the rest.
    bool TryGetTestGroupStringValue(std::string& value, std::int32_t index, const std::string& prefix) const;
    bool HasTestGroupValue(const AbTestEntry& entry) const;
    std::string GetTestGroupStringValue(std::int32_t index, const std::string& prefix,
                                        const std::string& defaultValue) const;
    /// The assigned value, else the entry's first value.
    std::string GetTestGroupStringValue(const AbTestEntry& entry) const;
    bool GetTestGroupBoolValue(const AbTestEntry& entry) const;
    std::int32_t GetTestGroupIntValue(const AbTestEntry& entry) const;
    std::optional<std::int32_t> GetTestGroupIntNullableValue(const AbTestEntry& entry) const;

    /// "on" → true, "off" → false in any case; none for none, "", "null" and anything else.
    static std::optional<bool> ToBool(const std::optional<std::string>& value);
    /// The decimal int32 of the whole text; none for none, "", "null" and what does not parse.
    static std::optional<std::int32_t> ToInt(const std::optional<std::string>& value);

private:
    static std::optional<std::string> At(const std::vector<std::string>* list, std::int32_t index);

    const std::vector<std::string>* values;
    const std::vector<std::string>* forced;
};

}  // namespace Norvik::HyperCasual
