/*
 * Seeds, repairs and serializes the persistent record; `Describe` ties each field to the key it is
 * stored under.
 */
#include "services/SaveData.h"

#include "engine/resources/Fields.h"

namespace Norvik::HyperCasual {

SaveData::SaveData(float dpi, bool cascade) {
    // The member initializer has already set 0 here, so a new record takes the passed dpi.
    if (urpDpi == 0.0f) urpDpi = dpi;
    shadowCascadeEnabled = cascade;
}

void SaveData::Verify(float defaultUrpDpi) {
    // Zero is no usable sample count or dpi, so both are replaced; other values pass unchanged.
    if (msaa == 0) msaa = 1;
    if (urpDpi == 0.0f) urpDpi = defaultUrpDpi;
}

void SaveData::Describe(Engine::Fields& f) {
    f("totalPlayTime", totalPlayTime);
    f("vibrationEnabled", vibrationEnabled);
    f("soundEnabled", soundEnabled);
    f("musicEnabled", musicEnabled);
    f("testGroupAssigned", testGroupAssigned);
    f("reviewRequested", reviewRequested);
    f("testGroupValues", testGroupValues);
    f("urpDpi", urpDpi);
    f("msaa", msaa);
    f("shadowCascadeEnabled", shadowCascadeEnabled);
    f("firstOpenTime", firstOpenTime);
    f("userData", userData);
    f("prevFps", prevFps);
    f("prevUrpDpi", prevUrpDpi);
    f("prevMsaa", prevMsaa);
    f("prevShadowCascadeEnabled", prevShadowCascadeEnabled);
    f("dFpsPerReso", dFpsPerReso);
}

}  // namespace Norvik::HyperCasual
