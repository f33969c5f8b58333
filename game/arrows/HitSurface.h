#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Enum.h"

namespace Engine {
class Collider;
}

namespace Game {

/// What a struck thing is made of, for the sound an arrow makes on it.
enum class HitSurfaceKind : std::int32_t { None = 0, Flesh = 1, Wood = 2, Stone = 3, Metal = 4, Mirror = 5 };

/// Marks an object and everything below it as one surface kind. Enemies need none: their body
/// layer is flesh.
class HitSurface final : public Engine::Component {
public:
    // Settings
    HitSurfaceKind surface = HitSurfaceKind::Wood;

    /// The kind of the nearest `HitSurface` at or above the collider's object; else flesh on the
    /// enemies' body layer; else `None`.
    static HitSurfaceKind Of(const Engine::Collider* collider);

    void Describe(Engine::Fields& f) override;
};

}  // namespace Game

ENGINE_ENUM(Game::HitSurfaceKind, {Game::HitSurfaceKind::None, "None"}, {Game::HitSurfaceKind::Flesh, "Flesh"},
            {Game::HitSurfaceKind::Wood, "Wood"}, {Game::HitSurfaceKind::Stone, "Stone"},
            {Game::HitSurfaceKind::Metal, "Metal"}, {Game::HitSurfaceKind::Mirror, "Mirror"});
