#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norvik::HyperCasual {

/// One A/B test: its fixed position in the stored list, its name and its candidate values
/// (`values[0]` is the default). The stored value is prefix + "_" + the drawn value.
class AbTestEntry {
public:
    enum class RequiredFeature : std::int32_t { None = 0, Vibrator = 1 };

    const std::int32_t index;
    const std::string prefix;
    const std::vector<std::string> values;
    const RequiredFeature requiredFeature;

    AbTestEntry(std::int32_t index, std::string prefix, std::vector<std::string> values,
                RequiredFeature requiredFeature = RequiredFeature::None)
        : index(index), prefix(std::move(prefix)), values(std::move(values)), requiredFeature(requiredFeature) {}

    /// A test of "on" (the default) against "off".
    static AbTestEntry CreateBool(std::int32_t index, std::string prefix,
                                  RequiredFeature requiredFeature = RequiredFeature::None) {
        return AbTestEntry(index, std::move(prefix), {"on", "off"}, requiredFeature);
    }
};

/// Active tests by index; an empty slot is a position without a test.
using AbTestEntries = std::vector<std::shared_ptr<const AbTestEntry>>;

}  // namespace Norvik::HyperCasual
