/*
 * Maps a bow's stored curve number to the tween library's curve and evaluates it between two
 * pulls.
 */
#include "game/bow/PullEaseType.h"

#include <array>

namespace Game {

namespace {
using Engine::Ease;

// Indexed by the PullEaseType value.
constexpr std::array<Ease, 19> kStandardEases = {
    Ease::Linear,
    Ease::InQuad, Ease::OutQuad, Ease::InOutQuad,
    Ease::InCubic, Ease::OutCubic, Ease::InOutCubic,
    Ease::InQuart, Ease::OutQuart, Ease::InOutQuart,
    Ease::InBack, Ease::OutBack, Ease::InOutBack,
    Ease::InElastic, Ease::OutElastic, Ease::InOutElastic,
    Ease::InBounce, Ease::OutBounce, Ease::InOutBounce,
};
}  // namespace

Engine::Ease PullEaseTypeExtension::ToStandardEase(PullEaseType type) {
    auto index = static_cast<std::int32_t>(type);
    // Compared as signed numbers, so -1 is caught here before the cast to size_t would make it a
    // huge index. 18 still gives InOutBounce; 19 gives OutQuad.
    if (index < 0 || index >= static_cast<std::int32_t>(kStandardEases.size())) return Ease::OutQuad;
    return kStandardEases[static_cast<std::size_t>(index)];
}

float EasedPull(PullEaseType ease, float from, float to, float t) {
    return Engine::EasedValue(from, to, t, PullEaseTypeExtension::ToStandardEase(ease));
}

}  // namespace Game
