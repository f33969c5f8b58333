// Looks up once what a struck collider is to the arrow; the handlers decide in their own order.

#include "game/arrows/ArrowHit.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/arrows/Arrow.h"
#include "game/arrows/ArrowReflector.h"
#include "game/arrows/ArrowTargets.h"
#include "game/arrows/IArrowDamageable.h"

namespace Game {

// An arrow that struck no debris gets false here, so callers need no null check of their own.
bool ArrowHit::BrokenDebris() const { return debris && debris->IsBroken(); }

bool ArrowHit::ReflectiveDebris() const { return debris && debris->ReflectsArrows(); }

// The collider must not be null, as it is dereferenced at once. The caller supplies `objectLayer`,
// which can differ from the collider's own layer when the collider sits on a child object.
ArrowHit Arrow::ClassifyHit(Engine::Collider* collider, int objectLayer) const {
    Engine::GameObject* own = collider->gameObject();
    int colliderLayer = own->layer();
    ArrowHit hit;
    hit.collider = collider;
    hit.debris = own->GetComponentInParent<IArrowDebris>();
    auto* damageable = own->GetComponentInParent<IArrowDamageable>();
    // A damageable that refuses arrow damage at this moment is left null, so readers of the hit
    // cannot tell it from having none.
    if (damageable && damageable->CanBeDamagedByArrow()) hit.damageable = damageable;
    hit.chunkVoxel = own->GetComponentInParent<IArrowChunkVoxel>();
    hit.shootable = own->GetComponentInParent<IArrowShootable>();
    hit.ground = groundLayerMask.Contains(objectLayer);
    hit.stickLayer = hitLayerMask.Contains(objectLayer);
    hit.destroysArrow = destroyOnHitLayerMask.Contains(colliderLayer);
    // Without a reflector this stays false on every layer.
    hit.reflectLayer = reflector && reflector->IsReflectLayer(colliderLayer);
    return hit;
}

}  // namespace Game
