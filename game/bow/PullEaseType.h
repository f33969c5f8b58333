#pragma once

#include <cstdint>

#include "engine/core/Enum.h"
#include "engine/tween/Ease.h"

namespace Game {

/// The easing curves a bow may use to turn its draw progress into string pull. Content names
/// them by member name; the values are fixed because levels may store them as numbers.
enum class PullEaseType : std::int32_t {
    Linear = 0,
    InQuad = 1, OutQuad = 2, InOutQuad = 3,
    InCubic = 4, OutCubic = 5, InOutCubic = 6,
    InQuart = 7, OutQuart = 8, InOutQuart = 9,
    InBack = 10, OutBack = 11, InOutBack = 12,
    InElastic = 13, OutElastic = 14, InOutElastic = 15,
    InBounce = 16, OutBounce = 17, InOutBounce = 18,
};

struct PullEaseTypeExtension {
    /// The standard curve of the same name; any value outside the enumeration gives OutQuad.
    static Engine::Ease ToStandardEase(PullEaseType type);
};

/// The pull from `from` to `to` at draw progress `t` (clamped to 0..1) along `ease`, with the
/// tween library's default Back and Elastic shapes: from + (to − from) × curve(t).
float EasedPull(PullEaseType ease, float from, float to, float t);

}  // namespace Game

ENGINE_ENUM(Game::PullEaseType,
    {Game::PullEaseType::Linear, "Linear"},
    {Game::PullEaseType::InQuad, "InQuad"}, {Game::PullEaseType::OutQuad, "OutQuad"},
    {Game::PullEaseType::InOutQuad, "InOutQuad"},
    {Game::PullEaseType::InCubic, "InCubic"}, {Game::PullEaseType::OutCubic, "OutCubic"},
    {Game::PullEaseType::InOutCubic, "InOutCubic"},
    {Game::PullEaseType::InQuart, "InQuart"}, {Game::PullEaseType::OutQuart, "OutQuart"},
    {Game::PullEaseType::InOutQuart, "InOutQuart"},
    {Game::PullEaseType::InBack, "InBack"}, {Game::PullEaseType::OutBack, "OutBack"},
    {Game::PullEaseType::InOutBack, "InOutBack"},
    {Game::PullEaseType::InElastic, "InElastic"}, {Game::PullEaseType::OutElastic, "OutElastic"},
    {Game::PullEaseType::InOutElastic, "InOutElastic"},
    {Game::PullEaseType::InBounce, "InBounce"}, {Game::PullEaseType::OutBounce, "OutBounce"},
    {Game::PullEaseType::InOutBounce, "InOutBounce"});
