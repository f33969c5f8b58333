#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Enum.h"
#include "engine/core/Log.h"
#include "services/AbTestEntry.h"
#include "services/AbTestValueList.h"

namespace Norvik::HyperCasual {

/// A game's set of A/B tests. The game derives from it, declares its tests in `OnCreateEntries`
/// with `Set<TEnum>` (the test index is the value of the enumeration member named like the
/// test), and reads its assigned values back in `FetchAssigned`.
class AbTestsBase {
public:
    /// Indices from here on make every test inactive.
    static constexpr std::int32_t maxTestIndex = 100;

    virtual ~AbTestsBase() = default;

    virtual void FetchAssigned(const AbTestValueList& values) = 0;

    /// Declares the tests afresh and returns the active ones by index, empty slots included.
    AbTestEntries CreateEntries();

    /// The declared test's first value; none for an unknown prefix or a test without values.
    std::optional<std::string> GetDefaultValue(const std::string& prefix) const;

protected:
    virtual void OnCreateEntries() = 0;

    /// Adds the test `prefix` at the index of the member of `TEnum` with that name. An unknown
    /// member or a prefix declared twice is logged as an exception and not added.
    template <class TEnum>
    void Set(const std::string& prefix, std::vector<std::string> values,
             AbTestEntry::RequiredFeature requiredFeature = AbTestEntry::RequiredFeature::None);

    /// The declared tests in declaration order.
    std::vector<std::shared_ptr<const AbTestEntry>> entries;

private:
    const AbTestEntry* Find(const std::string& prefix) const;
    void Add(std::int32_t index, const std::string& prefix, std::vector<std::string> values,
             AbTestEntry::RequiredFeature requiredFeature);
    static void ReportUnknownMember(const std::string& prefix);
    AbTestEntries ExtractActiveEntries() const;
};

template <class TEnum>
void AbTestsBase::Set(const std::string& prefix, std::vector<std::string> values,
                      AbTestEntry::RequiredFeature requiredFeature) {
    static_assert(std::is_enum_v<TEnum> && Engine::HasEnumTable<TEnum>,
                  "the test enumeration needs member names: declare them with ENGINE_ENUM");
    std::optional<TEnum> member = Engine::EnumFromName<TEnum>(prefix);
    if (!member) {
        ReportUnknownMember(prefix);
        return;
    }
    Add(static_cast<std::int32_t>(*member), prefix, std::move(values), requiredFeature);
}

}  // namespace Norvik::HyperCasual
