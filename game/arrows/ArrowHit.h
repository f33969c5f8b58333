#pragma once

namespace Engine {
class Collider;
}

namespace Game {

class IArrowChunkVoxel;
class IArrowDamageable;
class IArrowDebris;
class IArrowShootable;

/// What a struck collider is to one arrow, looked up once per hit (`Arrow::ClassifyHit`). The
/// contact handler and the tip sweep read it as tables of outcomes, each in its own order.
struct ArrowHit {
    Engine::Collider* collider = nullptr;
    IArrowDebris* debris = nullptr;          ///< the voxel debris it belongs to, if any
    IArrowDamageable* damageable = nullptr;  ///< a damageable that takes arrow damage now, if any
    IArrowChunkVoxel* chunkVoxel = nullptr;  ///< the obstacle chunk voxel it belongs to, if any
    IArrowShootable* shootable = nullptr;    ///< what the arrow shoots down there, if anything
    // Layer tests: ground and sticking look at the struck object as a whole, destroy-on-hit and
    // reflection at the collider's own object.
    bool ground = false;         ///< in the arrow's `groundLayerMask`
    bool stickLayer = false;     ///< in the arrow's `hitLayerMask`
    bool destroysArrow = false;  ///< in the arrow's `destroyOnHitLayerMask`
    bool reflectLayer = false;   ///< one of the reflect layers of the arrow's reflector

    /// Debris broken down to a ghost collider, which arrows pass.
    bool BrokenDebris() const;
    /// Debris that turns an arrow with a reflector whatever its layer.
    bool ReflectiveDebris() const;
};

}  // namespace Game
