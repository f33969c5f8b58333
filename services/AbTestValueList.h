#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/AbTestEntry.h"

namespace Norvik::HyperCasual {

/// A read-only view of the stored A/B values, one per test index. It does not copy the list: the
/// list must outlive the view (the service hub's record does).
class AbTestValueList {
public:
    explicit AbTestValueList(const std::vector<std::string>* values) : values(values) {}

    /// The stored string at `index`; none without a list or past its end.
    std::optional<std::string> GetTestGroupRawValue(std::int32_t index) const;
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
    const std::vector<std::string>* values;
};

}  // namespace Norvik::HyperCasual
