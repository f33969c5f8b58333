#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/resources/Fields.h"

namespace Game {

/// Shared, read-only hit points of the body parts of one enemy kind, looked up by the name of
/// the part's scene object.
struct BodyPartHpSettings {
    /// One per-name override.
    struct BodyPartEntry {
        std::string partName;    ///< exact scene-object name (case-sensitive)
        std::int32_t hp = 0;     ///< hit points of that part

        void Describe(Engine::Fields& f);
    };

    std::int32_t defaultHp = 3;         ///< hit points of a part not listed in `parts`
    std::vector<BodyPartEntry> parts;   ///< overrides, searched in order; the first match wins

    /// The hit points of the part named `partName`.
    std::int32_t GetHp(std::string_view partName) const;

    void Describe(Engine::Fields& f);
};

}  // namespace Game
