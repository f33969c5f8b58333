/*
 * Resolves a part's hit points by scanning the overrides in list order and falling back to the
 * default, so a repeated name further down has no effect.
 */
#include "game/ragdoll/BodyPartHpSettings.h"

#include "engine/resources/AssetTypes.h"

namespace Game {

ENGINE_ASSET(BodyPartHpSettings);

void BodyPartHpSettings::BodyPartEntry::Describe(Engine::Fields& f) {
    f("partName", partName);
    f("hp", hp);
}

std::int32_t BodyPartHpSettings::GetHp(std::string_view partName) const {
    for (const BodyPartEntry& entry : parts)
        if (entry.partName == partName) return entry.hp;
    return defaultHp;
}

void BodyPartHpSettings::Describe(Engine::Fields& f) {
    f("defaultHp", defaultHp);
    f("parts", parts);
}

}  // namespace Game
